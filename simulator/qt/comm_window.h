// The communication window: what the receiver on the serial line gets, one sentence a line.
#pragma once

#include <QString>

// The newest lines kept; older ones are dropped so a long run does not grow the memory.
constexpr int COMM_WINDOW_LINES = 1000;

// The sentence as text to show. Its control characters are part of what the receiver gets (STX,
// ETX, the closing CR), so each is shown as its Unicode control picture (U+2400 + code, U+2421
// for DEL) instead of being swallowed or breaking the line. Codes above 127 are taken as Latin-1.
QString visible_sentence(const char* sentence);
