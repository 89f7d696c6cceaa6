#include "run/runner_panel.h"

#include <ostream>

#include "core/instrument/instrument.h"
#include "core/instrument/serial_line.h"
#include "core/script/script_reader.h"

namespace zr50run {

void RunnerPanel::append_serial_line(const char* sentence)
{
    // Kept also while the lines are off: `expect serial` checks what was sent, not what shown.
    sentences.note(sentence);
    // `serial off` is the line unplugged: nothing printed, nothing sent.
    if (!serial_on) {
        return;
    }
    const std::string_view newest = sentences.newest();
    text_.clear();
    append_serial_output(text_, newest);
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    if (flush_each_sentence) {
        out_.flush();
    }
    send(newest.data(), newest.size());
}

void RunnerPanel::send(const char* sentence, std::size_t length)
{
    if (line_ == nullptr || line_->state() != SerialLine::State::Open) {
        return;
    }
    line_->send(sentence, length);
    if (line_->state() == SerialLine::State::Failed) {
        // Said once: the line stays failed, so no later sentence gets here.
        out_.flush();
        err_ << "zr50-run: " << line_->fault() << "; no more sentences are sent\n";
        err_.flush();
    }
}

}  // namespace zr50run
