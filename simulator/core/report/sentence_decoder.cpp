/*
 * Reads captured altitude sentences from raw bytes and gives for each either its values or the
 * reason it was refused. A capture is cut into views, each view is matched by its first bytes to a
 * format, and that format's function runs one FieldReader over it from left to right. The reader's
 * position and first error are the state the reads share, so the order of the calls is the byte
 * layout of the sentence. The views point into the caller's bytes, which must outlive them.
 */
#include "core/report/sentence_decoder.h"

#include <array>
#include <cstdio>

namespace {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char CR = '\r';
constexpr char LF = '\n';

// Reads the fields of one sentence from the left; the first rule broken is kept and every later
// read fails, so a decoder reads straight through and asks once at the end.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

    bool literal(std::string_view text, const char* what)
    {
        // at_ never passes the end, so substr cannot throw; near the end it returns fewer bytes,
        // which then compare unequal, as with "#A" against "#AL ".
        if (!good() || bytes_.substr(at_, text.size()) != text) {
            return fail(std::string("no ") + what + " '" + printable_sentence(text) + "' at byte " +
                        std::to_string(at_ + 1));
        }
        at_ += text.size();
        return true;
    }

    // `count` decimal digits.
    bool digits(std::size_t count, int32_t& value, const char* what)
    {
        // Each digit shifts the value one decimal place: "00403" goes 0, 0, 4, 40, 403. The
        // callers ask for at most five digits, so 99999 is the largest result and int32_t cannot
        // overflow.
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!good() || at_ >= bytes_.size() || bytes_[at_] < '0' || bytes_[at_] > '9') {
                return fail(std::string(what) + ": not a digit at byte " + std::to_string(at_ + 1));
            }
            value = value * 10 + (bytes_[at_] - '0');
            ++at_;
        }
        return true;
    }

    // '+' or '-' and `count` digits.
    bool signed_digits(std::size_t count, int32_t& value, const char* what)
    {
        if (!good() || at_ >= bytes_.size() || (bytes_[at_] != '+' && bytes_[at_] != '-')) {
            return fail(std::string(what) + ": no sign at byte " + std::to_string(at_ + 1));
        }
        const bool negative = bytes_[at_++] == '-';
        if (!digits(count, value, what)) {
            return false;
        }
        value = negative ? -value : value;
        return true;
    }

    // Five digits, or '-' and four below zero: the field of the ALT and MICROAIR sentences.
    bool five_places(int32_t& value, const char* what)
    {
        // The field is five bytes wide either way, so its range is -9999 to 99999: "-0123" gives
        // -123 and "00403" gives 403.
        if (good() && at_ < bytes_.size() && bytes_[at_] == '-') {
            ++at_;
            if (!digits(4, value, what)) {
                return false;
            }
            value = -value;
            return true;
        }
        return digits(5, value, what);
    }

    // Two capital hex digits equal to the sum of every byte before them, modulo 256.
    bool checksum()
    {
        if (!good()) {
            return false;
        }
        unsigned sum = 0;
        // Sums from the first byte of the sentence up to the read position, start mark included,
        // so this must run right after the last field. For "#AL +00403T+25" the sum is 728, and
        // 728 modulo 256 is 216, or D8.
        for (std::size_t i = 0; i < at_; ++i) {
            sum += static_cast<unsigned char>(bytes_[i]);
        }
        sum &= 0xFFu;
        const auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') {
                return c - '0';
            }
            return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        // The length is tested first, so neither hex digit is read past the end. A lower-case
        // digit gives -1 and is refused.
        if (at_ + 2 > bytes_.size() || hex(bytes_[at_]) < 0 || hex(bytes_[at_ + 1]) < 0) {
            return fail("no check (two capital hex digits) at byte " + std::to_string(at_ + 1));
        }
        const unsigned sent = static_cast<unsigned>(hex(bytes_[at_]) * 16 + hex(bytes_[at_ + 1]));
        if (sent != sum) {
            char text[48];
            std::snprintf(text, sizeof text, "bad check: %02X sent, %02X summed", sent, sum);
            return fail(text);
        }
        at_ += 2;
        return true;
    }

    // The terminator, and nothing after it.
    bool end(char terminator, const char* name)
    {
        if (!good()) {
            return false;
        }
        // at_ counts from 0 and the messages from 1, so here at_ is the number of the last byte
        // present: "#AL +00403T+25D8" without its CR is reported as cut short after byte 16.
        if (at_ >= bytes_.size()) {
            return fail(std::string("cut short: no ") + name + " after byte " + std::to_string(at_));
        }
        if (bytes_[at_] != terminator) {
            return fail(std::string("no ") + name + " at byte " + std::to_string(at_ + 1) + " (" +
                        std::to_string(bytes_.size()) + " bytes)");
        }
        if (at_ + 1 != bytes_.size()) {
            return fail(std::to_string(bytes_.size() - at_ - 1) + " bytes after the " + name);
        }
        ++at_;
        return true;
    }

    // The error text is also the failure flag, so a reason passed to fail must not be empty.
    bool good() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    bool fail(std::string why)
    {
        if (error_.empty()) {
            error_ = std::move(why);
        }
        return false;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    std::string error_;
};

// Clears the altitude and the QNH flag on a refusal, because a late failure such as a bad check
// comes after values were already read. The format stays, to tell which family was refused.
DecodedSentence finish(FieldReader& r, DecodedSentence decoded)
{
    decoded.ok = r.good();
    if (!decoded.ok) {
        decoded.error = r.error();
        decoded.altitude_ft = 0;
        decoded.has_qnh = false;
    }
    return decoded;
}

// "#AL +ddddd T+dd hh CR" and "$MGL+ddddd T+dd hh CR": the temperature field is read for its
// shape only; the receivers ignore its value.
DecodedSentence decode_checked_sentence(std::string_view bytes, std::string_view start, ReceiverFormat format)
{
    FieldReader r(bytes);
    DecodedSentence d;
    d.format = format;
    int32_t temperature = 0;
    r.literal(start, "start mark");
    r.signed_digits(5, d.altitude_ft, "altitude");
    r.literal("T", "temperature field");
    r.signed_digits(2, temperature, "temperature");
    r.checksum();
    r.end(CR, "CR");
    return finish(r, d);
}

// "ALT ddddd CR" and "STX a=ddddd ETX": a start, the five places of the altitude, an end; no check.
DecodedSentence decode_unchecked_sentence(
    std::string_view bytes, std::string_view start, char terminator, const char* terminator_name, ReceiverFormat format)
{
    FieldReader r(bytes);
    DecodedSentence d;
    d.format = format;
    r.literal(start, "start mark");
    r.five_places(d.altitude_ft, "altitude");
    r.end(terminator, terminator_name);
    return finish(r, d);
}

// Layout: "ALT", sign and five digits, C, sign and five digits, L, four digits, sign and four
// digits, X, two check digits, CR; 30 bytes in all.
DecodedSentence decode_qnd(std::string_view bytes)
{
    FieldReader r(bytes);
    DecodedSentence d;
    d.format = ReceiverFormat::Qnd;
    // Set before the reads; finish takes it back if one of them fails.
    d.has_qnh = true;
    r.literal("ALT", "start mark");
    r.signed_digits(5, d.altitude_ft, "altitude");
    r.literal("C", "separator");
    r.signed_digits(5, d.qnh_altitude_ft, "QNH altitude");
    r.literal("L", "separator");
    r.digits(4, d.qnh_hpa, "QNH");
    r.signed_digits(4, d.vsi_fpm, "vertical speed");
    r.literal("X", "separator");
    r.checksum();
    r.end(CR, "CR");
    return finish(r, d);
}

}  // namespace

const char* receiver_format_name(ReceiverFormat format)
{
    switch (format) {
    case ReceiverFormat::GarminAt:
        return "GARMIN AT";
    case ReceiverFormat::Magellan:
        return "MAGELLAN";
    case ReceiverFormat::AltSentence:
        return "NSTAR/GRMIN or TRIMB/GRMIN";
    case ReceiverFormat::Qnd:
        return "QND";
    case ReceiverFormat::Microair:
        return "MICROAIR";
    }
    return "unknown";
}

DecodedSentence decode_sentence(std::string_view bytes)
{
    if (bytes.substr(0, 4) == "#AL ") {
        return decode_checked_sentence(bytes, "#AL ", ReceiverFormat::GarminAt);
    }
    if (bytes.substr(0, 4) == "$MGL") {
        return decode_checked_sentence(bytes, "$MGL", ReceiverFormat::Magellan);
    }
    if (bytes.substr(0, 4) == "ALT ") {
        return decode_unchecked_sentence(bytes, "ALT ", CR, "CR", ReceiverFormat::AltSentence);
    }
    // The fourth byte parts the two ALT families: a blank leads to the unchecked sentence, a sign
    // to the QND one, which reads that sign as part of the altitude.
    if (bytes.substr(0, 4) == "ALT+" || bytes.substr(0, 4) == "ALT-") {
        return decode_qnd(bytes);
    }
    if (!bytes.empty() && bytes[0] == STX) {
        // The literal is in two pieces because a hex escape takes as many hex digits as follow it:
        // in one piece, the 'a' would join the escape.
        return decode_unchecked_sentence(bytes,
                                         std::string_view("\x02"
                                                          "a=",
                                                          3),
                                         ETX,
                                         "ETX",
                                         ReceiverFormat::Microair);
    }
    DecodedSentence refused;
    refused.error =
        bytes.empty() ? "no sentence" : "unknown start mark '" + printable_sentence(bytes.substr(0, 4)) + "'";
    return refused;
}

std::vector<std::string_view> split_captured_sentences(std::string_view bytes)
{
    std::vector<std::string_view> sentences;
    std::size_t start = 0;
    while (start < bytes.size()) {
        if (bytes[start] == LF) {
            ++start;
            continue;
        }
        const char terminator = bytes[start] == STX ? ETX : CR;
        const std::size_t end = bytes.find(terminator, start);
        // Without an end, the rest of the bytes becomes the last piece. The length is at least 1
        // in both cases, so the loop moves on each time.
        const std::size_t length = end == std::string_view::npos ? bytes.size() - start : end + 1 - start;
        sentences.push_back(bytes.substr(start, length));
        start += length;
    }
    return sentences;
}

std::string printable_sentence(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == CR) {
            text += "<CR>";
        } else if (c == LF) {
            text += "<LF>";
        } else if (c == STX) {
            text += "<STX>";
        } else if (c == ETX) {
            text += "<ETX>";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            // The unsigned byte is at most FF, so the text is four characters and fits; a negative
            // char would print as eight hex digits.
            std::snprintf(hex, sizeof hex, "<%02X>", byte);
            text += hex;
        } else {
            // A '<' in the bytes passes unchanged, so the text cannot be turned back into bytes
            // with certainty.
            text += c;
        }
    }
    return text;
}
