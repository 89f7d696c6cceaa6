// The checks of a script as both programs carry them out: what the sentences were, and what a
// check that does not hold says. zr50-run and the window's --script each keep a SentenceWatch and
// word their failures here, so one script fails the same way, word for word, in both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/script/state_fields.h"
#include "display/lcd.h"
#include "serial/sentences.h"

// The sentences the cycle has sent: how many, and the newest as the receiver got it.
class SentenceWatch {
public:
    // Kept whether the lines are printed or not: `expect serial` checks what was sent.
    void note(const char* sentence);
    uint64_t count() const { return count_; }
    std::string_view newest() const { return {newest_.data(), length_}; }
    // The newest as printed (escaped), made again only when a new one has come.
    const std::string& newest_text();

private:
    std::array<char, SERIAL_LINE_SIZE> newest_{};
    std::size_t length_ = 0;
    uint64_t count_ = 0;
    std::string text_;
    uint64_t text_of_ = 0;  // count_ when text_ was made
};

// A serial line as the programs print it: "serial: ", the sentence escaped, a line end.
void append_serial_output(std::string& out, std::string_view sentence);

// The failures of the checks, after the program's "line N: ". Empty when the check holds.
std::string expect_failure(const ScriptCondition& condition, const StateView& view);
std::string wait_failure(const ScriptCondition& condition, uint32_t limit, const StateView& view);
std::string expect_serial_failure(std::string_view text, SentenceWatch& sentences);
std::string wait_serial_failure(std::string_view pattern, uint32_t limit, SentenceWatch& sentences);
// Whether `wait serial` is met: the newest sentence matches its pattern.
bool serial_matches(const ScriptPattern& pattern, SentenceWatch& sentences);

// The LCD's reading (core/instrument/lcd_reading.h) against `expect text`, `expect selected` and
// `wait text`; a failure shows the whole reading.
bool text_matches(const ScriptPattern& pattern);
std::string expect_text_failure(const ScriptCommand& command);
std::string expect_selected_failure(const ScriptCommand& command);
std::string wait_text_failure(const ScriptCommand& command);

// Where a frame check leaves its pictures: `dir`/<prefix>line<N>_<reference's stem>_actual.png
// and _diff.png; nothing when `write` is off.
struct FrameArtifacts {
    bool write = true;
    std::string dir = ".";
    std::string prefix;
    uint64_t line = 0;
};

enum class FrameCheck : uint8_t { Holds, Differs, Unreadable };

// `expect frame FILE` against the frame `shown`: Differs with the failure in `message` (the
// pictures written), or Unreadable with the malformed line's error in `message`.
FrameCheck check_frame_file(const LcdFrame& shown,
                            std::string_view path,
                            const FrameArtifacts& artifacts,
                            std::string& message);
