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

#include "core/frame_image.h"
#include "core/profile_source.h"
#include "core/vsi_zeroing.h"
#include "instrument_controls.h"
#include "lcd_picture.h"
#include "panel_widgets.h"
#include "pcmain.h"
#include "recording_controls.h"
#include "sensors_dialog.h"
#include "source_controls.h"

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

void print(const QByteArray& text)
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
    connect(&m_window.driver(), &FirmwareDriver::advanceDone, this, &ScriptRunner::next, Qt::QueuedConnection);
    connect(&m_window.driver(), &FirmwareDriver::eventPoint, this, &ScriptRunner::announceProfileSteps);
}

void ScriptRunner::start()
{
    QTimer::singleShot(0, this, &ScriptRunner::next);
}

void ScriptRunner::next()
{
    static constexpr ScriptDialect dialect{ScriptProgram::Window, nullptr};
    const std::string_view text(m_script.constData(), static_cast<std::size_t>(m_script.size()));
    if (m_zeroingVsi && waitForZeroing()) {
        return;
    }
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
        if (!execute(m_command)) {
            return;
        }
    }
    if (!m_failed && !m_closed) {
        finish();
    }
}

bool ScriptRunner::waitForZeroing()
{
    const InstrumentControls& instrument = m_window.instrument();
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
    } keys[] = {{KEY_SELECT, "Image5"}, {KEY_KNOB_CW, "Button4"}, {KEY_KNOB_CCW, "Button3"}, {KEY_F1, "Image3"},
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

bool ScriptRunner::execute(const ScriptCommand& command)
{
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
        control<QSlider>(m_window, name).setValue(static_cast<int>(command.count));
        return true;
    }
    case ScriptVerb::Calibrate:
    case ScriptVerb::Keyfast:
        control<QCheckBox>(m_window, command.verb == ScriptVerb::Calibrate ? "CheckBox2" : "CheckBox3")
            .setChecked(command.on);
        return true;
    case ScriptVerb::Tick:
        for (uint32_t i = 0; i < command.count; ++i) {
            m_window.Timer1Timer();
        }
        return true;
    case ScriptVerb::Run:
        m_window.driver().advance(static_cast<int>(command.count));
        return false;
    case ScriptVerb::Replay: {
        QString error;
        if (!m_window.sources().startReplay(text_of(command.text), error)) {
            fail(error);
            return false;
        }
        return true;
    }
    case ScriptVerb::ReplayOff:
        m_window.sources().stopReplay();
        return true;
    case ScriptVerb::Set: {
        std::string note;
        const SetPoint point = m_window.sensors().setInput(command.value, command.unit, &note);
        if (point.count.held) {
            std::fflush(stdout);
            std::fprintf(stderr, "zr50-sim: line %d: note: %s\n", m_lineNumber, note.c_str());
        }
        return true;
    }
    case ScriptVerb::Ramp:
        m_window.sources().startRamp(to_base(command.value, command.unit), to_base(command.rate, command.rate_unit),
                                     command.unit, command.rate_unit);
        return true;
    case ScriptVerb::RampOff:
        m_window.sources().stopRamp();
        return true;
    case ScriptVerb::Profile: {
        std::string reason;
        if (!m_window.sensors().runProfile(text_of(command.text), reason)) {
            fail(QString::fromStdString(script_profile_error(command.text, reason)));
            return false;
        }
        m_profile = m_window.sources().profile();
        m_profileStepsTold = 0;
        // Its first answer is in: step 1 has begun.
        announceProfileSteps();
        return true;
    }
    case ScriptVerb::ProfileOff:
        m_window.sources().stopProfile();
        return true;
    case ScriptVerb::Free:
        m_window.driver().setFreeRunning(true);
        return true;
    case ScriptVerb::Frame: {
        LcdFrame frame{};
        QString error;
        // Read at the size it is shown: zoomed and on a high-resolution screen a pixel is a larger block.
        auto& lcd = control<LcdPicture>(m_window, "Image1");
        const QImage shown = lcd.grab().toImage();
        if (!lcd_picture_read(shown, QPoint(0, 0), lcd.blockSize(), frame, error)) {
            fail(QStringLiteral("the LCD picture is not a frame: %1").arg(error));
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
        printStartup();
        return false;
    case ScriptVerb::Rss:
        print(QStringLiteral("rss: %1 kB\n").arg(resident_memory_kb()).toLatin1());
        return true;
    case ScriptVerb::Cpu:
        print(QStringLiteral("cpu: %1 ms in %2 ms\n").arg(cpu_time_ms()).arg(m_clock.elapsed()).toLatin1());
        return true;
    case ScriptVerb::Close:
        m_closed = true;
        m_window.window()->close();
        return false;
    case ScriptVerb::RunForever:
    case ScriptVerb::ZeroVsi: {
        QString error;
        if (!m_window.instrument().zeroVsiAtRest(error)) {
            fail(QString::fromStdString(vsi_zeroing_off_error()));
            return false;
        }
        m_zeroingVsi = true;
        m_window.driver().advance(1);
        return false;
    }
    case ScriptVerb::Dump:
    case ScriptVerb::Serial:
    case ScriptVerb::Expect:
    case ScriptVerb::ExpectSerial:
    case ScriptVerb::ExpectFrame:
    case ScriptVerb::Wait:
    case ScriptVerb::WaitSerial:
        break;  // zr50-run's; the reader does not make them for the window
    }
    fail(QStringLiteral("not a command of the window"));
    return false;
}

void ScriptRunner::announceProfileSteps()
{
    if (m_profile == nullptr) {
        return;
    }
    // Replaced by another source: compared, not read, it may be gone.
    if (m_window.sources().profile() != m_profile) {
        m_profile = nullptr;
        return;
    }
    QByteArray text;
    for (; m_profileStepsTold < m_profile->steps_started(); ++m_profileStepsTold) {
        text += "profile: step " + QByteArray::number(static_cast<qulonglong>(m_profileStepsTold + 1)) + ": " +
                QByteArray::fromStdString(profile_step_text(m_profile->step(m_profileStepsTold))) + '\n';
    }
    if (!text.isEmpty()) {
        print(text);
    }
}

// Waits for the window's first paint, which comes after the script's first lines have run.
void ScriptRunner::printStartup()
{
    if (m_window.firstPaintMs() < 0) {
        QTimer::singleShot(5, this, &ScriptRunner::printStartup);
        return;
    }
    print(QStringLiteral("startup: first paint %1 ms after the program started\n").arg(m_window.firstPaintMs()).toLatin1());
    next();
}

void ScriptRunner::fail(const QString& message)
{
    m_failed = true;
    std::fprintf(stderr, "zr50-sim: line %d: %s\n", m_lineNumber, message.toUtf8().constData());
    // As zr50-run: a recording still open is written when the script ends, failed or not.
    QString ignored;
    m_window.recording().stop(ignored);
    m_window.driver().shutdown();
    QCoreApplication::exit(2);
}

void ScriptRunner::finish()
{
    m_window.window()->close();
}
