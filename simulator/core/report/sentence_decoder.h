// The altitude sentence read back as a receiver reads it: from its bytes alone, knowing only what
// each format's receivers expect (start mark, fields, check, end), never how the instrument built
// it. A sentence that breaks any rule of its format is refused with the reason, as a receiver
// would drop it; nothing in it is guessed or mended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The sentence families a receiver can be set to. NSTAR/GRMIN and TRIMB/GRMIN send the same
// bytes, so a sentence of either reads as AltSentence.
enum class ReceiverFormat : uint8_t { GarminAt, Magellan, AltSentence, Qnd, Microair };

// "GARMIN AT", "MAGELLAN", "NSTAR/GRMIN or TRIMB/GRMIN", "QND", "MICROAIR".
const char* receiver_format_name(ReceiverFormat format);

struct DecodedSentence {
    bool ok = false;
    std::string error;  // why it was refused, one phrase: "bad check: D9 sent, D8 summed"
    ReceiverFormat format = ReceiverFormat::GarminAt;
    int32_t altitude_ft = 0;  // pressure altitude, against 1013.25 hPa
    // QND alone carries these.
    bool has_qnh = false;
    int32_t qnh_altitude_ft = 0;
    int32_t qnh_hpa = 0;
    int32_t vsi_fpm = 0;
};

// One whole sentence, terminator included; the format is told by its start mark.
DecodedSentence decode_sentence(std::string_view bytes);

// A captured line cut into sentences: a sentence ends at CR, a MICROAIR one at ETX (it starts at
// STX); a line feed between sentences (a saved log adds one) is skipped. Bytes after the last end
// are kept as a last, unterminated piece, which the decoder then refuses.
std::vector<std::string_view> split_captured_sentences(std::string_view bytes);

// "#AL +00403T+25D8<CR>": a sentence as one printable line, control bytes by name, any other byte
// outside printable ASCII as <xx>.
std::string printable_sentence(std::string_view bytes);

// Largest capture --decode reads; a minute of sentences is about 20 kB.
constexpr std::size_t CAPTURE_MAX_BYTES = 16u * 1024u * 1024u;
