#include "script_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "core/frame_image.h"
#include "lcd_picture.h"
#include "panel_widgets.h"
#include "pcmain.h"
#include "source_controls.h"

namespace {

template <typename W>
W& control(TForm1& window, const char* name)
{
    W* widget = window.findChild<W*>(QString::fromLatin1(name));
    Q_ASSERT(widget != nullptr);
    return *widget;
}

bool parse_count(const QString& word, int& value)
{
    bool ok = false;
    value = word.toInt(&ok);
    return ok && value >= 0;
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

ScriptRunner::ScriptRunner(TForm1& window, QStringList lines, QObject* parent)
    : QObject(parent), m_window(window), m_lines(std::move(lines))
{
    m_clock.start();
    // A script's blink ticks come from its tick commands only, so a run gives the same frames
    // every time and the same as zr50-run.
    control<QTimer>(m_window, "Timer1").stop();
    m_window.driver().setFreeRunning(false);
    connect(&m_window.driver(), &FirmwareDriver::advanceDone, this, &ScriptRunner::next, Qt::QueuedConnection);
}

void ScriptRunner::start()
{
    QTimer::singleShot(0, this, &ScriptRunner::next);
}

void ScriptRunner::next()
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    while (!m_failed && m_lineNumber < m_lines.size()) {
        const QString line = m_lines[m_lineNumber++].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (!execute(line.split(blanks))) {
            return;
        }
    }
    if (!m_failed) {
        finish();
    }
}

bool ScriptRunner::execute(const QStringList& words)
{
    const QString& command = words[0];
    const qsizetype args = words.size() - 1;
    int count = 0;

    if ((command == QLatin1String("on") || command == QLatin1String("off")) && args == 0) {
        control<QAbstractButton>(m_window, command == QLatin1String("on") ? "Button1" : "Button2").click();
    } else if (command == QLatin1String("key") && args == 1) {
        static const struct { const char* word; const char* control; } keys[] = {
            {"select", "Image5"}, {"cw", "Button4"}, {"ccw", "Button3"}, {"f1", "Image3"}, {"f2", "Image6"}};
        const char* name = nullptr;
        for (const auto& key : keys) {
            if (words[1] == QLatin1String(key.word)) {
                name = key.control;
            }
        }
        if (name == nullptr) {
            fail(QStringLiteral("unknown key '%1', expected select, cw, ccw, f1 or f2").arg(words[1]));
            return false;
        }
        if (auto* area = m_window.findChild<ClickArea*>(QString::fromLatin1(name))) {
            area->click();
        } else {
            control<QAbstractButton>(m_window, name).click();
        }
    } else if (command == QLatin1String("slider") && args == 2) {
        const char* name = words[1] == QLatin1String("pressure") ? "TrackBar1"
                           : words[1] == QLatin1String("vsi")    ? "TrackBar3"
                           : words[1] == QLatin1String("oat")    ? "TrackBar2"
                                                                 : nullptr;
        bool ok = false;
        const int position = words[2].toInt(&ok);
        if (name == nullptr || !ok || position < 0 || position > 4096) {
            fail(QStringLiteral("expected slider pressure|vsi|oat N with N from 0 to 4096"));
            return false;
        }
        control<QSlider>(m_window, name).setValue(position);
    } else if ((command == QLatin1String("calibrate") || command == QLatin1String("keyfast")) && args == 1 &&
               (words[1] == QLatin1String("on") || words[1] == QLatin1String("off"))) {
        control<QCheckBox>(m_window, command == QLatin1String("calibrate") ? "CheckBox2" : "CheckBox3")
            .setChecked(words[1] == QLatin1String("on"));
    } else if (command == QLatin1String("tick") && args <= 1) {
        count = 1;
        if (args == 1 && !parse_count(words[1], count)) {
            fail(QStringLiteral("expected tick [N] with N a whole number"));
            return false;
        }
        for (int i = 0; i < count; ++i) {
            m_window.Timer1Timer();
        }
    } else if (command == QLatin1String("run") && args == 1) {
        if (!parse_count(words[1], count)) {
            fail(QStringLiteral("expected run N with N a whole number"));
            return false;
        }
        m_window.driver().advance(count);
        return false;
    } else if (command == QLatin1String("replay") && args == 1) {
        QString error;
        if (words[1] == QLatin1String("off")) {
            m_window.sources().stopReplay();
        } else if (!m_window.sources().startReplay(words[1], error)) {
            fail(error);
            return false;
        }
    } else if (command == QLatin1String("free") && args == 0) {
        m_window.driver().setFreeRunning(true);
    } else if (command == QLatin1String("frame") && args <= 1) {
        LcdFrame frame{};
        QString error;
        // Read at the size it is shown: zoomed and on a high-resolution screen a pixel is a larger block.
        auto& lcd = control<LcdPicture>(m_window, "Image1");
        const QImage shown = lcd.grab().toImage();
        if (!lcd_picture_read(shown, QPoint(0, 0), lcd.blockSize(), frame, error)) {
            fail(QStringLiteral("the LCD picture is not a frame: %1").arg(error));
            return false;
        }
        if (args == 0) {
            print(QByteArray::fromStdString(frame_to_text(frame)) + '\n');
        } else {
            std::string write_error;
            if (!write_frame_file(frame, words[1].toStdString(), write_error)) {
                fail(QString::fromStdString(write_error));
                return false;
            }
        }
    } else if (command == QLatin1String("screenshot") && args == 1) {
        QString error;
        if (!m_window.saveWindowPicture(words[1], error)) {
            fail(error);
            return false;
        }
    } else if (command == QLatin1String("startup") && args == 0) {
        printStartup();
        return false;
    } else if (command == QLatin1String("rss") && args == 0) {
        print(QStringLiteral("rss: %1 kB\n").arg(resident_memory_kb()).toLatin1());
    } else if (command == QLatin1String("cpu") && args == 0) {
        print(QStringLiteral("cpu: %1 ms in %2 ms\n").arg(cpu_time_ms()).arg(m_clock.elapsed()).toLatin1());
    } else if (command == QLatin1String("close") && args == 0) {
        m_lineNumber = static_cast<int>(m_lines.size());
        m_window.close();
        return false;
    } else {
        fail(QStringLiteral("cannot take '%1'").arg(words.join(QLatin1Char(' '))));
        return false;
    }
    return true;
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
    std::fprintf(stderr, "zr50-sim: line %d: %s\n", m_lineNumber, qPrintable(message));
    m_window.driver().shutdown();
    QCoreApplication::exit(2);
}

void ScriptRunner::finish()
{
    m_window.close();
}
