#include "script/script_runner.h"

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

#include "controls/instrument_controls.h"
#include "controls/recording_controls.h"
#include "controls/sensors_dialog.h"
#include "controls/source_controls.h"
#include "core/inputs/profile_source.h"
#include "core/instrument/instrument.h"
#include "core/instrument/vsi_zeroing.h"
#include "core/pictures/frame_image.h"
#include "core/script/state_fields.h"
#include "lcd/lcd_picture.h"
#include "window/panel_widgets.h"
#include "window/pcmain.h"

namespace {

template <typename W>
W& control(TForm1& window, const char* name)
{
    W* widget = window.findChild<W*>(QString::fromLatin1(name));
    Q_ASSERT(widget != nullptr);
    return *widget;
}

QString text_of(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control's refusal `why` as the executor's error; false, for the call that failed.
bool said(const QString& why, std::string& error)
{
    error = why.toStdString();
    return false;
}

void write_out(const QByteArray& text)
{
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
}

QString resident_memory_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return QStringLiteral("unknown");
    }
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
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

ScriptRunner::ScriptRunner(TForm1& window, QByteArray script, QObject* parent)
    : QObject(parent), m_window(window), m_script(std::move(script))
{
    m_clock.start();
    // A script's blink ticks come from its tick commands only, so a run gives the same frames
    // every time and the same as zr50-run.
    control<QTimer>(m_window, "Timer1").stop();
    m_window.driver().setFreeRunning(false);
    connect(&m_window.driver(), &FirmwareDriver::advanceDone, this, &ScriptRunner::advanceDone, Qt::QueuedConnection);
    // The session tells a followed profile's steps as they begin.
    connect(&m_window.driver(), &FirmwareDriver::profileStep, this, [this](const QString& text) {
        write_out(text.toUtf8() + '\n');
    });
    connect(&m_window, &TForm1::sentenceSent, this, &ScriptRunner::sentenceSent);
    connect(&m_window.driver(), &FirmwareDriver::eventPoint, this, [this] {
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
    QTimer::singleShot(0, this, &ScriptRunner::next);
}

void ScriptRunner::next()
{
    static constexpr ScriptDialect dialect{ScriptProgram::Window, find_script_field};
    const std::string_view text(m_script.constData(), static_cast<std::size_t>(m_script.size()));
    while (!m_failed && !m_closed) {
        const ScriptLineStatus status = take_script_line(text, m_position, m_line);
        if (status == ScriptLineStatus::End) {
            break;
        }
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
        m_executor.set_line(static_cast<uint64_t>(m_lineNumber));
        if (!carryOn(m_executor.execute(m_command))) {
            return;
        }
        // Each command's answer is out before the next line runs, as zr50-run does.
        std::fflush(stdout);
    }
    if (!m_failed && !m_closed) {
        finish();
    }
}

bool ScriptRunner::carryOn(ScriptOutcome outcome)
{
    switch (outcome) {
    case ScriptOutcome::Done:
        return true;
    case ScriptOutcome::Running:
        // On the driver's timer, at the window's pace; advanceDone() goes on.
        m_advancing = true;
        m_pointsBefore = session().event_points();
        m_window.driver().advance(static_cast<int>(m_executor.wanted()));
        return false;
    case ScriptOutcome::Pending:
    case ScriptOutcome::Ended:
        return false;
    case ScriptOutcome::Error:
        fail(QString::fromStdString(m_executor.error()));
        return false;
    case ScriptOutcome::Failed:
        // A check that does not hold: exit status 1.
        fail(QString::fromStdString(m_executor.failure()), 1);
        return false;
    }
    return false;
}

void ScriptRunner::advanceDone()
{
    if (!m_advancing) {
        return;
    }
    m_advancing = false;
    const auto taken = static_cast<uint32_t>(session().event_points() - m_pointsBefore);
    if (carryOn(m_executor.advanced(taken, ScriptStop::None))) {
        next();
    }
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
        if (auto* area = m_window.findChild<ClickArea*>(QString::fromLatin1(k.control))) {
            area->click();
        } else {
            control<QAbstractButton>(m_window, k.control).click();
        }
    }
}

// ---- what the window does for the executor ------------------------------------------------

Session& ScriptRunner::session()
{
    return m_window.driver().session();
}

StateView ScriptRunner::view() const
{
    return {m_window.lamp(), &m_window.sources().inputs()};
}

void ScriptRunner::power(bool on)
{
    control<QAbstractButton>(m_window, on ? "Button1" : "Button2").click();
}

void ScriptRunner::move_slider(Slider slider, int32_t count)
{
    const char* name = slider == Slider::Pressure ? "TrackBar1" : slider == Slider::Vsi ? "TrackBar3" : "TrackBar2";
    control<QSlider>(m_window, name).setValue(static_cast<int>(count));
}

void ScriptRunner::check_box(ScriptVerb box, bool on)
{
    control<QCheckBox>(m_window, box == ScriptVerb::Calibrate ? "CheckBox2" : "CheckBox3").setChecked(on);
}

bool ScriptRunner::tick(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        m_window.Timer1Timer();
    }
    return true;
}

void ScriptRunner::set_input(double value, SensorUnit unit, const SetPoint&)
{
    m_window.sensors().setInput(value, unit);
}

bool ScriptRunner::shown_frame(LcdFrame& frame, std::string& error)
{
    auto& lcd = control<LcdPicture>(m_window, "Image1");
    // Before its first frame the LCD shows the panel through it: the frame is blank, as zr50-run's
    // is at program start.
    if (!lcd.hasPicture()) {
        frame = LcdFrame{};
        return true;
    }
    // Read at the size it is shown: zoomed and on a high-resolution screen a pixel is a larger block.
    const QImage shown = lcd.grab().toImage();
    QString why;
    if (!lcd_picture_read(shown, QPoint(0, 0), lcd.blockSize(), frame, why)) {
        error = QStringLiteral("the LCD picture is not a frame: %1").arg(why).toStdString();
        return false;
    }
    return true;
}

void ScriptRunner::print(std::string_view text)
{
    write_out(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void ScriptRunner::note(const std::string& text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "zr50-sim: line %d: note: %s\n", m_lineNumber, text.c_str());
}

bool ScriptRunner::start_source(SourceKind kind, std::string_view text, std::string& error)
{
    QString why;
    // A profile runs as the dialog runs it, from where the inputs stand.
    const bool started = kind == SourceKind::Profile ? m_window.sensors().runProfile(text_of(text), why)
                                                     : m_window.sources().start(kind, text_of(text), why);
    error = why.toStdString();
    return started;
}

bool ScriptRunner::start_ramp(const ScriptCommand& command, std::string&)
{
    QString unused;  // a ramp always opens
    m_window.sources().start(opening_as<DrivingSource>(open_ramp(to_base(command.value, command.unit),
                                                                 to_base(command.rate, command.rate_unit),
                                                                 command.unit,
                                                                 command.rate_unit)),
                             unused);
    return true;
}

void ScriptRunner::stop_source(SourceKind kind)
{
    m_window.sources().stop(kind);
}

bool ScriptRunner::record(std::string_view path, std::string& error)
{
    QString why;
    return m_window.recording().start(text_of(path), why) || said(why, error);
}

bool ScriptRunner::record_off(std::string& error)
{
    QString why;
    return m_window.recording().stop(why) || said(why, error);
}

bool ScriptRunner::start_zeroing(std::string& error)
{
    QString why;
    if (!m_window.instrument().zeroVsiAtRest(why)) {
        error = vsi_zeroing_off_error();
        return false;
    }
    return true;
}

ScriptOutcome ScriptRunner::run_forever()
{
    // As in zr50-run: nothing while off, and the lines after it run once the instrument is off
    // (OFF clicked); until then the window runs on until it is closed or stopped.
    if (power_state == PowerState::Off) {
        return ScriptOutcome::Done;
    }
    m_runsForever = true;
    m_window.driver().setFreeRunning(true);
    return ScriptOutcome::Pending;
}

ScriptOutcome ScriptRunner::carry_out(const ScriptCommand& command, std::string& error)
{
    switch (command.verb) {
    case ScriptVerb::Free:
        m_window.driver().setFreeRunning(true);
        return ScriptOutcome::Done;
    case ScriptVerb::Screenshot: {
        QString why;
        return m_window.saveWindowPicture(text_of(command.text), why) || said(why, error) ? ScriptOutcome::Done
                                                                                          : ScriptOutcome::Error;
    }
    case ScriptVerb::Startup:
        printStartup();
        return ScriptOutcome::Pending;
    case ScriptVerb::Rss:
        write_out(QStringLiteral("rss: %1 kB\n").arg(resident_memory_kb()).toLatin1());
        return ScriptOutcome::Done;
    case ScriptVerb::Cpu:
        write_out(QStringLiteral("cpu: %1 ms in %2 ms\n").arg(cpu_time_ms()).arg(m_clock.elapsed()).toLatin1());
        return ScriptOutcome::Done;
    case ScriptVerb::Close:
        m_closed = true;
        m_window.window()->close();
        return ScriptOutcome::Ended;
    default:
        break;
    }
    return ScriptHost::carry_out(command, error);
}

// ---- zr50-run's output ----------------------------------------------------------------------

void ScriptRunner::sentenceSent(const char* sentence)
{
    m_sentences.note(sentence);
    if (!m_serialOn) {
        return;
    }
    m_serialText.clear();
    append_serial_output(m_serialText, m_sentences.newest());
    std::fwrite(m_serialText.data(), 1, m_serialText.size(), stdout);
    // Running on by itself no command ends to flush the lines: each goes out as it comes.
    if (m_runsForever) {
        std::fflush(stdout);
    }
}

// Waits for the window's first paint, which comes after the script's first lines have run.
void ScriptRunner::printStartup()
{
    if (m_window.firstPaintMs() < 0) {
        QTimer::singleShot(5, this, &ScriptRunner::printStartup);
        return;
    }
    write_out(QStringLiteral("startup: first paint %1 ms after the program started\n")
                  .arg(m_window.firstPaintMs())
                  .toLatin1());
    next();
}

void ScriptRunner::fail(const QString& message, int status)
{
    m_failed = true;
    // What was printed before comes first.
    std::fflush(stdout);
    std::fprintf(stderr, "zr50-sim: line %d: %s\n", m_lineNumber, message.toUtf8().constData());
    // As zr50-run: a recording still open is written when the script ends, failed or not.
    QString ignored;
    m_window.recording().stop(ignored);
    m_window.driver().shutdown();
    QCoreApplication::exit(status);
}

void ScriptRunner::finish()
{
    m_window.window()->close();
}
