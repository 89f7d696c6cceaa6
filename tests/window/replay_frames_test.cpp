// The window's replay shows the frames the core draws for the same log: zr50-sim --script with
// `replay FILE` against the instrument run in this process (firmware_reset_all, a Replay,
// instrument_on and instrument_advance), at several points of the example flight, its end
// included. The in-process run is the reference: it is what zr50-run's replay is built on.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include "core/flight_log.h"
#include "core/frame_image.h"
#include "core/input_source.h"
#include "core/instrument.h"
#include "core/panel.h"
#include "core/replay.h"

namespace {

const QString FLIGHT = QStringLiteral(ZR50_SOURCE_DIR "/docs/flights/climb-and-descent.csv");

// Event points after ON at which both take a frame: the splash's end, on the ground, climbing,
// over the top, descending, and after the last fix (the flight is 16 min, 19,200 cycles).
constexpr int RUNS[] = {80, 400, 2400, 4000, 8000, 19400};

class FramePanel final : public Panel {
public:
    void append_serial_line(const char*) override {}
    bool calibrate_checked() const override { return false; }
    bool keyfast_checked() const override { return false; }
    void set_lamp(LampColour) override {}
    void set_lcd_visible(bool) override {}
    void present_lcd(const LcdFrame& frame) override { shown = frame; }
    LcdFrame shown{};
};

QStringList frames_of(const QByteArray& output)
{
    QStringList frames;
    QString frame;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("serial: ")) {
            continue;
        }
        if (line.isEmpty()) {
            if (!frame.isEmpty()) {
                frames << frame;
            }
            frame.clear();
            continue;
        }
        frame += QString::fromLatin1(line) + QLatin1Char('\n');
    }
    return frames;
}

}  // namespace

class ReplayFramesTest : public QObject {
    Q_OBJECT

private slots:
    void windowReplayShowsTheCoresFrames()
    {
        QByteArray script = "replay " + QFile::encodeName(FLIGHT) + "\non\n";
        for (const int run : RUNS) {
            script += "run " + QByteArray::number(run) + "\nframe\n";
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script_path = dir.filePath(QStringLiteral("replay.txt"));
        QFile file(script_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();

        QProcess sim;
        sim.start(QStringLiteral(ZR50_SIM_PATH), {QStringLiteral("--unpaced"), QStringLiteral("--script"), script_path});
        QVERIFY(sim.waitForFinished(90000));
        QVERIFY2(sim.exitCode() == 0, sim.readAllStandardError().constData());
        const QStringList window = frames_of(sim.readAllStandardOutput());

        QStringList core;
        FramePanel panel;
        firmware_reset_all();
        instrument_attach_panel(&panel);
        FlightLogRead read = load_flight_log(FLIGHT.toStdString());
        QVERIFY2(read.ok(), read.error.c_str());
        Replay replay(std::move(read.log));
        input_source_set(&replay);
        instrument_on();
        for (const int run : RUNS) {
            for (int i = 0; i < run; ++i) {
                instrument_advance();
            }
            core << QString::fromStdString(frame_to_text(panel.shown));
        }
        QVERIFY(replay.ended());
        firmware_reset_all();

        QCOMPARE(window.size(), core.size());
        for (qsizetype i = 0; i < core.size(); ++i) {
            QVERIFY2(window[i] == core[i], qPrintable(QStringLiteral("frame %1 after %2 more event points differs:\nwindow\n%3\ncore\n%4")
                                                          .arg(i).arg(RUNS[i]).arg(window[i], core[i])));
        }
        // The flight shows: the climb's altitude is not the ground's.
        QVERIFY(core[1] != core[2]);
        QVERIFY(core[2] != core[3]);
    }
};

QTEST_MAIN(ReplayFramesTest)
#include "replay_frames_test.moc"
