/*
 * Maps a C string to display text one QChar per byte, so no byte of a sentence drops out of view.
 */
#include "comm_window.h"

#include <cstring>

namespace {

constexpr char16_t CONTROL_PICTURES = 0x2400;
constexpr char16_t DELETE_PICTURE = 0x2421;
constexpr unsigned char ASCII_DELETE = 0x7F;

}  // namespace

QString visible_sentence(const char* sentence)
{
    QString text;
    if (sentence == nullptr) {
        return text;
    }
    const std::size_t length = std::strlen(sentence);
    text.reserve(static_cast<qsizetype>(length));
    for (std::size_t i = 0; i < length; ++i) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass for a control code
        // below.
        const auto code = static_cast<unsigned char>(sentence[i]);
        if (code < 0x20) {
            text.append(QChar(static_cast<char16_t>(CONTROL_PICTURES + code)));
        } else if (code == ASCII_DELETE) {
            text.append(QChar(DELETE_PICTURE));
        } else {
            text.append(QChar(static_cast<char16_t>(code)));
        }
    }
    return text;
}
