#include "core/script/script_verdicts.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/instrument/lcd_reading.h"
#include "core/pictures/frame_diff.h"
#include "core/pictures/frame_image.h"
#include "core/text/file_save.h"

void SentenceWatch::note(const char* sentence)
{
    length_ = strnlen(sentence, SERIAL_LINE_SIZE);
    std::memcpy(newest_.data(), sentence, length_);
    ++count_;
}

const std::string& SentenceWatch::newest_text()
{
    if (text_of_ != count_) {
        text_.clear();
        append_escaped(text_, newest_.data(), length_);
        text_of_ = count_;
    }
    return text_;
}

void append_serial_output(std::string& out, std::string_view sentence)
{
    out += "serial: ";
    append_escaped(out, sentence.data(), sentence.size());
    out += '\n';
}

std::string expect_failure(const ScriptCondition& condition, const StateView& view)
{
    if (condition_holds(condition, view)) {
        return {};
    }
    return "expected " + condition.text + ", found " + field_text(condition.field, view);
}

std::string wait_failure(const ScriptCondition& condition, uint32_t limit, const StateView& view)
{
    return "wait " + condition.text + " not met within " + std::to_string(limit) + " event points; last " +
           field_text(condition.field, view);
}

std::string expect_serial_failure(std::string_view text, SentenceWatch& sentences)
{
    if (sentences.count() == 0) {
        return "expected serial " + shown_as_written(text) + ", found no sentence yet";
    }
    const std::string& newest = sentences.newest_text();
    if (newest == text) {
        return {};
    }
    return "expected serial " + shown_as_written(text) + ", found " + newest;
}

bool serial_matches(const ScriptPattern& pattern, SentenceWatch& sentences)
{
    return sentences.count() > 0 && pattern.search(sentences.newest_text());
}

std::string wait_serial_failure(std::string_view pattern, uint32_t limit, SentenceWatch& sentences)
{
    return "wait serial " + shown_as_written(pattern) + " not met within " + std::to_string(limit) + " event points; " +
           (sentences.count() == 0 ? std::string("no sentence yet") : "last " + sentences.newest_text());
}

namespace {

// The whole reading, escaped as the dump prints it, for a failed check's message.
std::string reading_note()
{
    const std::string reading = lcd_reading();
    std::string note = "; the LCD reads: ";
    append_escaped(note, reading.data(), reading.size());
    return note;
}

}  // namespace

bool text_matches(const ScriptPattern& pattern)
{
    return pattern.search(lcd_reading());
}

std::string expect_text_failure(const ScriptCommand& command)
{
    if (text_matches(command.pattern)) {
        return {};
    }
    return "expected text " + shown_as_written(command.text) + reading_note();
}

std::string expect_selected_failure(const ScriptCommand& command)
{
    const std::string selected = lcd_selected_line();
    if (!selected.empty() && command.pattern.search(selected)) {
        return {};
    }
    std::string found = selected.empty() ? "no selected row" : "";
    append_escaped(found, selected.data(), selected.size());
    return "expected selected " + shown_as_written(command.text) + ", found " + found + reading_note();
}

std::string wait_text_failure(const ScriptCommand& command)
{
    return "wait text " + shown_as_written(command.text) + " not met within " + std::to_string(command.count) +
           " event points" + reading_note();
}

namespace {

// The LCD as it is and the LCD with every pixel that differs from `expected` in red, both as the
// window shows it (2 x 2 blocks), into the artifacts folder; `note` says where, or why not.
void write_frame_artifacts(const LcdFrame& shown,
                           std::string_view reference,
                           const LcdFrame& expected,
                           const FrameArtifacts& artifacts,
                           std::string& note)
{
    if (!artifacts.write) {
        note = "pictures not written";
        return;
    }
    namespace fs = std::filesystem;
    const std::string stem =
        artifacts.prefix + "line" + std::to_string(artifacts.line) + "_" + fs::path(reference).stem().string();
    const fs::path dir(artifacts.dir.empty() ? "." : artifacts.dir);
    const std::string actual = (dir / (stem + "_actual.png")).string();
    const std::string diff = (dir / (stem + "_diff.png")).string();
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string reason;
    if (!write_frame_file(shown, actual, reason)) {
        note = "could not write " + quote_path(actual) + ": " + reason;
        return;
    }
    if (!save_file_bytes(diff, frame_difference_png(shown, expected), reason)) {
        note = "wrote " + actual + " but could not write " + quote_path(diff) + ": " + reason;
        return;
    }
    note = "wrote " + actual + " and " + diff;
}

}  // namespace

FrameCheck check_frame_file(const LcdFrame& shown,
                            std::string_view path,
                            const FrameArtifacts& artifacts,
                            std::string& message)
{
    const std::string file(path);
    LcdFrame expected{};
    std::string reason;
    if (!read_frame_file(file, expected, reason)) {
        message = "cannot read frame file " + quote_path(file) + ": " + reason +
                  "; expected a frame as frame FILE writes it (text, .pbm or .png)";
        return FrameCheck::Unreadable;
    }
    const FrameDifference difference = compare_frames(shown, expected);
    if (difference.pixels == 0) {
        return FrameCheck::Holds;
    }
    std::string note;
    write_frame_artifacts(shown, file, expected, artifacts, note);
    message = "frame differs from " + quote_path(file) + " in " + std::to_string(difference.pixels) +
              (difference.pixels == 1 ? " pixel" : " pixels") + ", first at (" + std::to_string(difference.first_x) +
              ", " + std::to_string(difference.first_y) + "); " + note;
    return FrameCheck::Differs;
}
