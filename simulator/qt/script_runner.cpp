/*
 * Carries out a scenario script by clicking and setting a live window's own controls. next() is
 * the hub: it reads and executes lines in a loop until a command needs the instrument or the
 * screen to move on, then returns to the event loop. Whatever ends that pause (the driver's
 * advanceDone, an event point with the power off, or a timer) leads back to next(), which picks up
 * at m_position. Sentences arrive by signal in the meantime and are noted for the checks. Failures
 * of both kinds go through fail(), which sets the exit status; a script that runs out closes the
 * window.
 */
#include "script_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QSlider>
#include <QTimer>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "core/inputs/profile_source.h"
#include "core/instrument/instrument.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/pictures/frame_image.h"
#include "core/script/state_fields.h"
#include "instrument_controls.h"
#include "lcd_picture.h"
#include "panel_widgets.h"
#include "pcmain.h"
#include "recording_controls.h"
#include "sensors_dialog.h"
#include "source_controls.h"

namespace {

// Finds the widget by its Qt object name and type together. The result is dereferenced, so the
// names used below must match the object names given where the window is built.
template <typename W>
W& control(TForm1& window, const char* name)
{
    W* widget = window.findChild<W*>(QString::fromLatin1(name));
    Q_ASSERT(widget != nullptr);
    return *widget;
}

QString text_of(std::string_view text)
{
    // A string_view need not end in a zero byte, so its length goes along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void print(const QByteArray& text)
{
    // Written by length and flushed at once, so the text keeps its place before anything sent to
    // the error stream later.
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
}

QString resident_memory_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return QStringLiteral("unknown");
    }
    // Taken in one read because files under /proc report a size of 0. A line such as "VmRSS:
    // 5120 kB" loses its first 6 characters, is trimmed to "5120 kB", and the part before the
    // first space, "5120", is returned.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return QString::fromLatin1(line.mid(6).trimmed()).section(QLatin1Char(' '), 0, 0);
        }
    }
    return QStringLiteral("unknown");
}

// Processor time (user and system) the program has used so far.
qint64 cpu_time_ms()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return -1;
    }
    // 1 s and 234567 us give 1000 + 234 = 1234 ms. User and system time are each cut to whole
    // milliseconds before they are added, so the sum may be nearly 2 ms low.
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

ScriptRunner::ScriptRunner(TForm1& window, QByteArray script, QObject* parent)
    : QObject(parent), m_window(window), m_script(std::move(script))
{
    // The wall time that the cpu command prints counts from here, while its processor time counts
    // from the start of the process.
    m_clock.start();
    // A script's blink ticks come from its tick commands only, so a run gives the same frames
    // every time and the same as zr50-run.
    control<QTimer>(m_window, "Timer1").stop();
    m_window.driver().setFreeRunning(false);
    // Queued, so the slot runs from the event loop and not inside the driver's own call. A long
    // wait, which asks for one event point after another, therefore does not nest a call deeper
    // for each.
    connect(&m_window.driver(), &FirmwareDriver::advanceDone, this, &ScriptRunner::advanceDone, Qt::QueuedConnection);
    // The session tells a followed profile's steps as they begin.
    connect(&m_window.driver(), &FirmwareDriver::profileStep, this, [this](const QString& text) {
        print(text.toUtf8() + '\n');
    });
    connect(&m_window, &TForm1::sentenceSent, this, &ScriptRunner::sentenceSent);
    connect(&m_window.driver(), &FirmwareDriver::eventPoint, this, [this] {
        // Acts only on a run forever, and clears the flag first so that later event points with
        // the power off do not queue next() again. Free running is switched off here even if an
        // earlier free had switched it on.
        if (m_runsForever && power_state == PowerState::Off) {
            m_runsForever = false;
            m_window.driver().setFreeRunning(false);
            // Not from inside the driver's step.
            QTimer::singleShot(0, this, &ScriptRunner::next);
        }
    });
}

void ScriptRunner::start()
{
    // Deferred because a script can fail on its first line, and QCoreApplication::exit() has no
    // effect before the event loop runs.
    QTimer::singleShot(0, this, &ScriptRunner::next);
}

void ScriptRunner::next()
{
    static constexpr ScriptDialect dialect{ScriptProgram::Window, find_script_field};
    const std::string_view text(m_script.constData(), static_cast<std::size_t>(m_script.size()));
    // Comes before any line is read: while the zeroing goes on, each finished event point lands
    // here again, and the line after zero vsi must stay unread.
    if (m_zeroingVsi && waitForZeroing()) {
        return;
    }
    // Checked on entry too, so a next() still queued when the script failed or closed the window
    // reads nothing more.
    while (!m_failed && !m_closed) {
        const ScriptLineStatus status = take_script_line(text, m_position, m_line);
        if (status == ScriptLineStatus::End) {
            break;
        }
        // Blank lines count as well, and the count goes up before the line is judged, so messages
        // give the line's number in the script file.
        ++m_lineNumber;
        if (status == ScriptLineStatus::TooLong) {
            fail(QString::fromStdString(script_line_too_long_error()));
            return;
        }
        switch (read_script_line(m_line, dialect, m_command, m_error)) {
        case ScriptLineKind::Blank:
            continue;
        case ScriptLineKind::Error:
            fail(QString::fromStdString(m_error));
            return;
        case ScriptLineKind::Command:
            break;
        }
        // False means that the script has ended or that something else will call next(). Leaving
        // by return matters: a break would fall through to finish() and close the window in the
        // middle of a run.
        if (!execute(m_command)) {
            return;
        }
        // Each command's answer is out before the next line runs, as zr50-run does.
        std::fflush(stdout);
    }
    if (!m_failed && !m_closed) {
        finish();
    }
}

bool ScriptRunner::waitForZeroing()
{
    const InstrumentControls& instrument = m_window.instrument();
    // One event point at a time: advance(1) leads to advanceDone(), then next(), then back here
    // until the zeroing is over. True tells next() to stop, either because another event point is
    // on its way or because the script has failed.
    if (instrument.isZeroing()) {
        m_window.driver().advance(1);
        return true;
    }
    m_zeroingVsi = false;
    if (instrument.zeroing().state() == VsiZeroing::State::Failed) {
        fail(QStringLiteral("cannot zero the VSI: %1; expected the instrument on until it is done")
                 .arg(QString::fromStdString(instrument.zeroing().message())));
        return true;
    }
    return false;
}

void ScriptRunner::clickKey(KeyCode key)
{
    static constexpr struct {
        KeyCode key;
        const char* control;
    } keys[] = {{KEY_SELECT, "Image5"},
                {KEY_KNOB_CW, "Button4"},
                {KEY_KNOB_CCW, "Button3"},
                {KEY_F1, "Image3"},
                {KEY_F2, "Image6"}};
    for (const auto& k : keys) {
        if (k.key != key) {
            continue;
        }
        // The typed search gives null when the name belongs to another class of widget, so the
        // table need not say which controls are click areas and which are buttons.
        if (auto* area = m_window.findChild<ClickArea*>(QString::fromLatin1(k.control))) {
            area->click();
        } else {
            control<QAbstractButton>(m_window, k.control).click();
        }
    }
}

bool ScriptRunner::execute(const ScriptCommand& command)
{
    // Cases that return true are complete when they return, and the next line follows in the same
    // loop. Those that pause return false, and each needs a path that calls next() later, or the
    // script would stand still.
    switch (command.verb) {
    case ScriptVerb::On:
    case ScriptVerb::Off:
        control<QAbstractButton>(m_window, command.verb == ScriptVerb::On ? "Button1" : "Button2").click();
        return true;
    case ScriptVerb::Key:
        clickKey(command.key);
        return true;
    case ScriptVerb::Slider: {
        const char* name = command.slider == Slider::Pressure ? "TrackBar1"
                           : command.slider == Slider::Vsi    ? "TrackBar3"
                                                              : "TrackBar2";
        // QSlider holds the value within its own range, so a count beyond either end puts the
        // slider at that end.
        control<QSlider>(m_window, name).setValue(static_cast<int>(command.count));
        return true;
    }
    case ScriptVerb::Calibrate:
    case ScriptVerb::Keyfast:
        // Sets the state instead of flipping it as a click would: calibrate on given twice leaves
        // the box checked.
        control<QCheckBox>(m_window, command.verb == ScriptVerb::Calibrate ? "CheckBox2" : "CheckBox3")
            .setChecked(command.on);
        return true;
    case ScriptVerb::Tick:
        // The timer itself was stopped in the constructor, so its handler is called directly, once
        // for each tick.
        for (uint32_t i = 0; i < command.count; ++i) {
            m_window.Timer1Timer();
        }
        return true;
    case ScriptVerb::Run:
        m_window.driver().advance(static_cast<int>(command.count));
        return false;
    case ScriptVerb::RunForever:
        // As in zr50-run: nothing while off, and the lines after it run once the instrument is
        // off (OFF clicked); until then the window runs on until it is closed or stopped.
        if (power_state == PowerState::Off) {
            return true;
        }
        // Set before the instrument is let go, so that the event point at which it turns off is
        // recognised as the end of this run.
        m_runsForever = true;
        m_window.driver().setFreeRunning(true);
        return false;
    case ScriptVerb::Serial:
        m_serialOn = command.on;
        return true;
    case ScriptVerb::Dump:
        printDump();
        return true;
    case ScriptVerb::Expect: {
        // An empty string means the condition holds; otherwise it is the message to print. The
        // other checks below follow the same convention.
        const std::string failure = expect_failure(command.condition, {m_window.lamp(), &m_window.sources().inputs()});
        if (!failure.empty()) {
            checkFailed(failure);
            return false;
        }
        return true;
    }
    case ScriptVerb::ExpectSerial: {
        const std::string failure = expect_serial_failure(command.text, m_sentences);
        if (!failure.empty()) {
            checkFailed(failure);
            return false;
        }
        return true;
    }
    case ScriptVerb::ExpectFrame:
        return expectFrame(command.text);
    case ScriptVerb::ExpectText:
    case ScriptVerb::ExpectSelected: {
        const std::string failure =
            command.verb == ScriptVerb::ExpectText ? expect_text_failure(command) : expect_selected_failure(command);
        if (!failure.empty()) {
            checkFailed(failure);
            return false;
        }
        return true;
    }
    case ScriptVerb::Wait:
    case ScriptVerb::WaitSerial:
    case ScriptVerb::WaitText:
        return startWait();
    case ScriptVerb::Replay: {
        QString error;
        if (!m_window.sources().start(SourceKind::Replay, text_of(command.text), error)) {
            fail(error);
            return false;
        }
        return true;
    }
    case ScriptVerb::ReplayOff:
        m_window.sources().stop(SourceKind::Replay);
        return true;
    case ScriptVerb::Set: {
        std::string note;
        const SetPoint point = m_window.sensors().setInput(command.value, command.unit, &note);
        // A held value is only worth a note: the script goes on. Standard output is flushed first
        // so that the note follows the output of earlier lines.
        if (point.count.held) {
            std::fflush(stdout);
            std::fprintf(stderr, "zr50-sim: line %d: note: %s\n", m_lineNumber, note.c_str());
        }
        return true;
    }
    case ScriptVerb::Ramp: {
        QString unused;  // a ramp always opens
        m_window.sources().start(opening_as<DrivingSource>(open_ramp(to_base(command.value, command.unit),
                                                                     to_base(command.rate, command.rate_unit),
                                                                     command.unit,
                                                                     command.rate_unit)),
                                 unused);
        return true;
    }
    case ScriptVerb::RampOff:
        m_window.sources().stop(SourceKind::Ramp);
        return true;
    case ScriptVerb::Profile: {
        QString error;
        if (!m_window.sensors().runProfile(text_of(command.text), error)) {
            fail(error);
            return false;
        }
        // Its first answer is in: step 1 has begun.
        m_window.driver().session().follow_profile();
        return true;
    }
    case ScriptVerb::ProfileOff:
        m_window.sources().stop(SourceKind::Profile);
        return true;
    case ScriptVerb::Free:
        // Unlike run forever, this leaves m_runsForever unset and returns true, so the following
        // lines are read at once and turning the instrument off does not end the free run.
        m_window.driver().setFreeRunning(true);
        return true;
    case ScriptVerb::Frame: {
        LcdFrame frame{};
        if (!shownFrame(frame)) {
            return false;
        }
        if (command.text.empty()) {
            print(QByteArray::fromStdString(frame_to_text(frame)) + '\n');
            return true;
        }
        std::string write_error;
        if (!write_frame_file(frame, std::string(command.text), write_error)) {
            fail(QString::fromStdString(script_frame_write_error(command.text, write_error)));
            return false;
        }
        return true;
    }
    case ScriptVerb::Record: {
        QString error;
        if (!m_window.recording().start(text_of(command.text), error)) {
            fail(error);
            return false;
        }
        return true;
    }
    case ScriptVerb::RecordOff: {
        QString error;
        // An error in closing the recording fails the script here, whereas the stop inside fail()
        // drops its error because a message has already been given.
        if (!m_window.recording().stop(error)) {
            fail(error);
            return false;
        }
        return true;
    }
    case ScriptVerb::Screenshot: {
        QString error;
        if (!m_window.saveWindowPicture(text_of(command.text), error)) {
            fail(error);
            return false;
        }
        return true;
    }
    case ScriptVerb::Startup:
        // If the window has already been painted, printStartup() calls next() before it returns,
        // and that inner call carries on with the script. This outer loop must then stop, hence
        // false.
        printStartup();
        return false;
    case ScriptVerb::Rss:
        print(QStringLiteral("rss: %1 kB\n").arg(resident_memory_kb()).toLatin1());
        return true;
    case ScriptVerb::Cpu:
        print(QStringLiteral("cpu: %1 ms in %2 ms\n").arg(cpu_time_ms()).arg(m_clock.elapsed()).toLatin1());
        return true;
    case ScriptVerb::Close:
        // Set before close() so that neither the loop nor a later next() reads on or closes the
        // window a second time through finish().
        m_closed = true;
        m_window.window()->close();
        return false;
    case ScriptVerb::ZeroVsi: {
        QString error;
        if (!m_window.instrument().zeroVsiAtRest(error)) {
            fail(QString::fromStdString(vsi_zeroing_off_error()));
            return false;
        }
        // Set before the advance, so the next() that follows it goes to waitForZeroing() first.
        m_zeroingVsi = true;
        m_window.driver().advance(1);
        return false;
    }
    }
    // Reached only by a verb that has no case above, since the cases all return.
    fail(QStringLiteral("not a command of the window"));
    return false;
}

bool ScriptRunner::shownFrame(LcdFrame& frame)
{
    QString error;
    auto& lcd = control<LcdPicture>(m_window, "Image1");
    // Before its first frame the LCD shows the panel through it: the frame is blank, as zr50-run's
    // is at program start.
    if (!lcd.hasPicture()) {
        frame = LcdFrame{};
        return true;
    }
    // Read at the size it is shown: zoomed and on a high-resolution screen a pixel is a larger block.
    const QImage shown = lcd.grab().toImage();
    if (!lcd_picture_read(shown, QPoint(0, 0), lcd.blockSize(), frame, error)) {
        fail(QStringLiteral("the LCD picture is not a frame: %1").arg(error));
        return false;
    }
    return true;
}

// ---- zr50-run's output and checks ---------------------------------------------------------

void ScriptRunner::sentenceSent(const char* sentence)
{
    // Noted before the test of m_serialOn, so expect serial and wait serial still see the
    // sentences after serial off.
    m_sentences.note(sentence);
    if (!m_serialOn) {
        return;
    }
    // Clearing keeps the string's storage for the next sentence. The write below is normally
    // flushed by next() after a command, or by fail().
    m_serialText.clear();
    append_serial_output(m_serialText, m_sentences.newest());
    std::fwrite(m_serialText.data(), 1, m_serialText.size(), stdout);
    // Running on by itself no command ends to flush the lines: each goes out as it comes.
    if (m_runsForever) {
        std::fflush(stdout);
    }
}

void ScriptRunner::printDump()
{
    std::string text;
    append_dump(text, {m_window.lamp(), &m_window.sources().inputs()});
    print(QByteArray::fromStdString(text));
}

bool ScriptRunner::expectFrame(std::string_view path)
{
    LcdFrame shown{};
    if (!shownFrame(shown)) {
        return false;
    }
    // Pictures of a difference go where zr50-run puts them without --artifacts.
    FrameArtifacts artifacts;
    artifacts.line = static_cast<uint64_t>(m_lineNumber);
    std::string message;
    // A picture that differs is a failed check and exits with status 1. One that cannot be read is
    // a fault in the script's input, so it leaves the switch and exits with status 2.
    switch (check_frame_file(shown, path, artifacts, message)) {
    case FrameCheck::Holds:
        return true;
    case FrameCheck::Differs:
        checkFailed(message);
        return false;
    case FrameCheck::Unreadable:
        break;
    }
    fail(QString::fromStdString(message));
    return false;
}

// As zr50-run: the condition is asked before each event point, so one that holds at once takes
// none, and at most `within` event points pass; once the instrument is off nothing changes more.
bool ScriptRunner::startWait()
{
    // Met at once, the wait returns true and the loop simply goes on. Otherwise nothing changes
    // before continueWait() asks again, so next() is not entered from inside execute().
    if (waitMet()) {
        return true;
    }
    m_waiting = true;
    m_waitLeft = m_command.count;
    continueWait();
    return false;
}

bool ScriptRunner::waitMet()
{
    // m_command still holds the wait, because no line is read until it ends. Both wait serial and
    // wait text match a pattern; a plain wait tests a condition on the state.
    if (m_command.verb == ScriptVerb::WaitSerial) {
        return serial_matches(m_command.pattern, m_sentences);
    }
    if (m_command.verb == ScriptVerb::WaitText) {
        return text_matches(m_command.pattern);
    }
    return condition_holds(m_command.condition, {m_window.lamp(), &m_window.sources().inputs()});
}

void ScriptRunner::advanceDone()
{
    if (m_waiting) {
        // A wait asks for an event point only while m_waitLeft is above 0, so this unsigned count
        // does not wrap.
        --m_waitLeft;
        continueWait();
        return;
    }
    next();
}

void ScriptRunner::continueWait()
{
    const bool met = waitMet();
    // With a count of 2 the condition is asked with 2, 1 and 0 left, and two event points pass
    // before the wait fails. A count of 0, or an instrument that is already off, fails without
    // advancing.
    if (!met && m_waitLeft > 0 && power_state != PowerState::Off) {
        m_window.driver().advance(1);
        return;
    }
    // Cleared before next(), which may start a run whose advanceDone() must not be counted against
    // this wait.
    m_waiting = false;
    if (met) {
        next();
        return;
    }
    // Reports in the words that belong to the kind of wait, giving the full count from the command
    // and not what was left of it.
    switch (m_command.verb) {
    case ScriptVerb::WaitSerial:
        checkFailed(wait_serial_failure(m_command.text, m_command.count, m_sentences));
        break;
    case ScriptVerb::WaitText:
        checkFailed(wait_text_failure(m_command));
        break;
    default:
        checkFailed(
            wait_failure(m_command.condition, m_command.count, {m_window.lamp(), &m_window.sources().inputs()}));
        break;
    }
}

void ScriptRunner::checkFailed(const std::string& failure)
{
    fail(QString::fromStdString(failure), 1);
}

// Waits for the window's first paint, which comes after the script's first lines have run.
void ScriptRunner::printStartup()
{
    // A negative time means not painted yet. Asking again from a timer every 5 ms returns to the
    // event loop, which the window needs in order to paint.
    if (m_window.firstPaintMs() < 0) {
        QTimer::singleShot(5, this, &ScriptRunner::printStartup);
        return;
    }
    print(QStringLiteral("startup: first paint %1 ms after the program started\n")
              .arg(m_window.firstPaintMs())
              .toLatin1());
    next();
}

void ScriptRunner::fail(const QString& message, int status)
{
    // Stops the loop in next(). exit() below only asks the event loop to end and then returns, so
    // callers must still return at once after a failure.
    m_failed = true;
    // What was printed before comes first.
    std::fflush(stdout);
    std::fprintf(stderr, "zr50-sim: line %d: %s\n", m_lineNumber, message.toUtf8().constData());
    // As zr50-run: a recording still open is written when the script ends, failed or not.
    QString ignored;
    m_window.recording().stop(ignored);
    // The recording is stopped before the driver is shut down, and the exit status is set last.
    m_window.driver().shutdown();
    QCoreApplication::exit(status);
}

void ScriptRunner::finish()
{
    // window() gives the top-level widget that holds the form, so the whole window closes, not
    // just the form inside it.
    m_window.window()->close();
}
