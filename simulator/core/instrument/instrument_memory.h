// The instrument's memory: what the firmware keeps across OFF and ON, which a real instrument
// keeps across power cycles too. Power-on restores every setting's factory value and clears the
// alarm, the pages and the pressure input; it leaves the VSI zero (vsi_zero_count) and the drift
// trim taught with it (vsi_drift, cleared only by ZERO VSI). Those two are the memory. The
// filters' running state is kept across OFF and ON as well, but it is the sensors' state, not
// something taught: a new program starts it from zero, as the instrument's first run does.
//
// The front ends keep the memory between runs (the window with its set-up, the page in the
// browser's storage, zr50-run in --memory FILE) as a small text of their own:
//
//   zr50 instrument memory 1
//   vsi_zero_count 2048
//   vsi_drift 0
//
// The reader takes bytes and does no I/O; load_instrument_memory reads a file for it. A text that is not this format,
// or holds a value out of range, gives a first run and a one-line note: the instrument always starts. A file whose
// first line is not this format's header is someone else's: it is neither taken nor written over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct InstrumentMemory {
    uint32_t vsi_zero_count = 0;  // 0..4096: the raw VSI count ZERO VSI captured; 0 is "never zeroed"
    int32_t vsi_drift = 0;        // -100..100 tenths of a count

    bool operator==(const InstrumentMemory&) const = default;
};

// The memory of an instrument that has never been zeroed: the program's first run.
inline constexpr InstrumentMemory FIRST_RUN_MEMORY{};

// The first line of the text; the digit is the format's version.
inline constexpr std::string_view INSTRUMENT_MEMORY_HEADER = "zr50 instrument memory 1";

// The memory as the firmware holds it now.
InstrumentMemory instrument_memory_now();
// Puts `memory` into the firmware, as the instrument finds it at its next power-on. For program
// start and for forgetting the memory; the instrument's own screens are the only other writers.
void instrument_memory_restore(const InstrumentMemory& memory);
// Whether the instrument holds a VSI zero (ZERO VSI has captured one).
bool instrument_vsi_zeroed();

std::string instrument_memory_text(const InstrumentMemory& memory);

struct InstrumentMemoryRead {
    InstrumentMemory memory;  // FIRST_RUN_MEMORY unless the whole text was good
    std::string note;         // empty when good (or empty text); else why it was not taken
    // Set when its first line is not this version's header (nor the start of one a cut-off write
    // left): another program's file, or a later version's memory, which this one must not replace.
    // "not an instrument memory: its first line is ..."
    std::string foreign;
};

struct InstrumentMemoryFile {
    InstrumentMemory memory;  // FIRST_RUN_MEMORY unless the file held a good memory
    std::string note;         // a first run: why, one line naming the file; empty when taken or new
    std::string refusal;      // one line naming the file: it is not a memory to read or replace
};
// The memory kept in the file `path` (zr50-run's --memory). A file not there yet is a first run; an
// empty or damaged memory is a first run with the `note`, to be written afresh. A folder, FIFO or
// device, a file that cannot be read, and one that is not a memory by its first line are refused:
// the caller neither runs on them nor writes them.
InstrumentMemoryFile load_instrument_memory(const std::string& path);

// Reads the text written by instrument_memory_text. Empty text is a first run without a note
// (nothing kept yet). Blank lines and lines starting with '#' are skipped; '\r' counts as a blank.
InstrumentMemoryRead read_instrument_memory(std::string_view text);
