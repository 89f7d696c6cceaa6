// Text in the four bitmap fonts. Positions are 8-bit and wrap before lcd_pixel clips them.
//
// Each text routine has two forms: the buffer form takes a text that the caller formatted
// into a buffer of its own (char *), the constant form takes a literal (const char *),
// copies at most 31 characters of it into a 32-byte buffer and draws the copy.
#pragma once

#include <cstdint>

constexpr uint8_t TEXT_NOT_INVERTED = 100;  // invert_from / inverse value that inverts nothing

void font5_text(uint8_t x, uint8_t y, char* text, uint8_t invert_from);
void font5_text(uint8_t x, uint8_t y, const char* text, uint8_t invert_from);
void font5_text_centred(uint8_t cx, uint8_t y, char* text, uint8_t invert_from);
void font5_text_centred(uint8_t cx, uint8_t y, const char* text, uint8_t invert_from);

void font8_text(uint8_t x, uint8_t y, char* text, uint8_t tall, uint8_t ink, uint8_t inverse);
void font8_text(uint8_t x, uint8_t y, const char* text, uint8_t tall, uint8_t ink, uint8_t inverse);
void font8_text_centred(uint8_t cx, uint8_t y, char* text, uint8_t tall, uint8_t ink, uint8_t inverse);
void font8_text_centred(uint8_t cx, uint8_t y, const char* text, uint8_t tall, uint8_t ink,
                        uint8_t inverse);

void digits18_text(uint8_t x, uint8_t y, const char* text);
void digits22_text(uint8_t x, uint8_t y, const char* text);

// Copies a constant text into a 32-byte buffer, cut at 31 characters.
constexpr int CONST_TEXT_BUFFER = 32;
void const_text_copy(char (&buffer)[CONST_TEXT_BUFFER], const char* text);
