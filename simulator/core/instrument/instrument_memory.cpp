#include "core/instrument/instrument_memory.h"

#include <array>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/text/file_bytes.h"
#include "core/text/file_save.h"
#include "core/text/outside_text.h"
#include "device/settings.h"
#include "measure/measurements.h"

namespace {

constexpr int64_t VSI_ZERO_MAX = 4096;  // the converter's full scale
constexpr int64_t VSI_DRIFT_LIMIT = 100;

struct Field {
    std::string_view name;
    int64_t min;
    int64_t max;
};
constexpr std::array<Field, 2> fields = {{
    {"vsi_zero_count", 0, VSI_ZERO_MAX},
    {"vsi_drift", -VSI_DRIFT_LIMIT, VSI_DRIFT_LIMIT},
}};

// "NAME VALUE" into the field's index and value; false with `why`.
bool read_field(std::string_view line, std::size_t& index, int64_t& value, std::string& why)
{
    const TextWords words = split_words(line, Comments::Keep);
    const std::string_view name = words[0];
    const std::string_view number = words.count > 1 ? rest_of_line(words, 1) : std::string_view();
    for (index = 0; index < fields.size(); ++index) {
        if (fields[index].name == name) {
            break;
        }
    }
    if (index == fields.size()) {
        why = "unknown entry " + quote_text(name);
        return false;
    }
    if (read_signed_whole(number, std::numeric_limits<int64_t>::max(), value) != WholeStatus::Ok) {
        why = quote_text(name) + " holds " + quote_text(number) + ", not a whole number";
        return false;
    }
    if (value < fields[index].min || value > fields[index].max) {
        why = quote_text(name) + " " + std::to_string(value) + " is out of range " + std::to_string(fields[index].min) +
              ".." + std::to_string(fields[index].max);
        return false;
    }
    return true;
}

InstrumentMemoryRead first_run(std::string note)
{
    return {
        FIRST_RUN_MEMORY, "the instrument's memory was not taken (" + note + "); it starts as on its first run", {}};
}

}  // namespace

InstrumentMemory instrument_memory_now()
{
    return {settings.vsi_zero_count, measurements.vsi_drift};
}

void instrument_memory_restore(const InstrumentMemory& memory)
{
    settings.vsi_zero_count = memory.vsi_zero_count;
    measurements.vsi_drift = memory.vsi_drift;
}

bool instrument_vsi_zeroed()
{
    return settings.vsi_zero_count != 0;
}

std::string instrument_memory_text(const InstrumentMemory& memory)
{
    std::string text(INSTRUMENT_MEMORY_HEADER);
    text += "\nvsi_zero_count " + std::to_string(memory.vsi_zero_count);
    text += "\nvsi_drift " + std::to_string(memory.vsi_drift) + "\n";
    return text;
}

InstrumentMemoryFile load_instrument_memory(const std::string& path)
{
    // A memory is three short lines; anything much larger is no memory.
    constexpr std::uintmax_t MEMORY_MAX_BYTES = 4096;
    const std::string refused = "; it is left as it is: name a new file or one zr50-run wrote";
    InstrumentMemoryFile file;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return file;
    }
    // Checked before it is opened: reading a FIFO waits for a writer that may never come.
    if (const std::string kind = special_file_kind(path); !kind.empty()) {
        file.refusal = quote_path(path) + ": " + kind + ", not a memory file";
        return file;
    }
    std::string bytes;
    std::string why;
    if (!read_file_bytes(path, MEMORY_MAX_BYTES, "4 kB", bytes, why)) {
        file.refusal = why + refused;
        return file;
    }
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
        // What a save cut short used to leave: ours, and nothing of it to take.
        file.note = quote_path(path) +
                    ": the instrument's memory was not taken (the file is empty); it starts as on "
                    "its first run";
        return file;
    }
    const InstrumentMemoryRead read = read_instrument_memory(bytes);
    if (!read.foreign.empty()) {
        file.refusal = quote_path(path) + " is " + read.foreign + refused;
        return file;
    }
    file.memory = read.memory;
    if (!read.note.empty()) {
        file.note = quote_path(path) + ": " + read.note;
    }
    return file;
}

InstrumentMemoryRead read_instrument_memory(std::string_view text)
{
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return {};
    }
    InstrumentMemory memory;
    std::array<bool, fields.size()> seen{};
    bool header = false;
    std::size_t line_number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const bool unended = end == std::string_view::npos;
        const std::string_view line = trim_blanks(without_cr(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line_number;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!header) {
            if (line != INSTRUMENT_MEMORY_HEADER) {
                // A write cut off inside the header leaves its start as the last line: damaged, ours.
                if (unended && INSTRUMENT_MEMORY_HEADER.starts_with(line)) {
                    return first_run("cut off in its first line");
                }
                const std::string why = "not an instrument memory: its first line is " + quote_text(line) + ", not '" +
                                        std::string(INSTRUMENT_MEMORY_HEADER) + "'";
                InstrumentMemoryRead foreign = first_run(why);
                foreign.foreign = why;
                return foreign;
            }
            header = true;
            continue;
        }
        std::size_t index = 0;
        int64_t value = 0;
        std::string why;
        if (!read_field(line, index, value, why)) {
            return first_run("line " + std::to_string(line_number) + ": " + why);
        }
        if (seen[index]) {
            return first_run("line " + std::to_string(line_number) + ": " + quote_text(fields[index].name) + " twice");
        }
        seen[index] = true;
        if (index == 0) {
            memory.vsi_zero_count = static_cast<uint32_t>(value);
        } else {
            memory.vsi_drift = static_cast<int32_t>(value);
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!seen[i]) {
            return first_run(header ? "no " + quote_text(fields[i].name) : std::string("no header"));
        }
    }
    return {memory, {}, {}};
}
