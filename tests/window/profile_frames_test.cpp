// The example check-point profile in the window shows the frames zr50-run draws: the same script
// with `profile FILE` run by zr50-sim --script and by zr50-run, a frame in the middle of every step
// and one after the end, and both announce the same steps. A source that cannot be opened stops
// both with the same line.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/formats/profile.h"
#include "core/inputs/profile_source.h"
#include "script_output.h"

namespace {

const QString CHECKPOINTS = QStringLiteral(ZR50_SOURCE_DIR "/docs/profiles/checkpoints.profile");

QStringList announcements(const QByteArray& output)
{
    QStringList lines;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("profile: ")) {
            lines << QString::fromLatin1(line);
        }
    }
    return lines;
}

// The frames of an output without its announcements (frames_of skips serial lines only).
QStringList frames_without_announcements(const QByteArray& output)
{
    QByteArray frames;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("profile: ")) {
            frames += line + '\n';
        }
    }
    return frames_of(frames);
}

}  // namespace

class ProfileFramesTest : public QObject {
    Q_OBJECT

private slots:
    void windowShowsTheFramesOfZr50RunAtEveryStep()
    {
        const ProfileRead read = load_profile(QFile::encodeName(CHECKPOINTS).toStdString());
        QVERIFY2(read.ok(), read.error.c_str());
        // Where each step lies on the profile's clock, from where the script starts it (the
        // pressure input of the first cycle after ON is 0: its altitude).
        const ProfileSource plan(read.profile, 0.0, 15.0);
        QByteArray script =
            "on\nrun 80\nslider vsi 2048\nslider oat 2300\nprofile " + QFile::encodeName(CHECKPOINTS) + "\n";
        int64_t at_ms = 0;
        for (std::size_t i = 0; i < plan.step_count(); ++i) {
            const int64_t middle = (plan.step_start_ms(i) + plan.step_start_ms(i + 1)) / 2;
            script += "run " + QByteArray::number((middle - at_ms) / ProfileSource::CYCLE_MS) + "\nframe\n";
            at_ms = middle;
        }
        script += "run 200\nframe\n";
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script_path = dir.filePath(QStringLiteral("profile.txt"));
        QFile file(script_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();

        QProcess sim;
        sim.start(QStringLiteral(ZR50_SIM_PATH),
                  {QStringLiteral("--unpaced"), QStringLiteral("--script"), script_path});
        QVERIFY(sim.waitForFinished(90000));
        QVERIFY2(sim.exitCode() == 0, sim.readAllStandardError().constData());
        const QByteArray window_output = sim.readAllStandardOutput();
        const QStringList window = frames_without_announcements(window_output);

#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        QProcess runner;
        runner.start(QStringLiteral(ZR50_RUN_PATH), {script_path});
        QVERIFY(runner.waitForFinished(90000));
        QVERIFY2(runner.exitCode() == 0, runner.readAllStandardError().constData());
        const QByteArray runner_output = runner.readAllStandardOutput();
        const QStringList drawn = frames_without_announcements(runner_output);
        QCOMPARE(drawn.size(), static_cast<qsizetype>(plan.step_count() + 1));
        QCOMPARE(window.size(), drawn.size());
        for (qsizetype i = 0; i < drawn.size(); ++i) {
            QVERIFY2(
                window[i] == drawn[i],
                qPrintable(
                    QStringLiteral("frame %1 differs:\nwindow\n%2\nzr50-run\n%3").arg(i).arg(window[i], drawn[i])));
        }
        // The steps show: the check points are not all one altitude.
        QVERIFY(drawn[0] != drawn[2]);
        QVERIFY(drawn[8] != drawn[14]);
        const QStringList told = announcements(runner_output);
        QCOMPARE(told.size(), static_cast<qsizetype>(plan.step_count()));
        QCOMPARE(told.first(), QStringLiteral("profile: step 1: hold 400 ft 30 s"));
        QCOMPARE(announcements(window_output), told);
#endif
    }

    // A source that cannot be opened stops both programs with the same line: the words the window
    // and the page show, after the script's line number.
    void aSourceThatCannotOpenStopsBothProgramsWithTheSameLine_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("contents");  // of FILE; none: it does not exist
        QTest::addColumn<QByteArray>("message");
        QTest::addRow("malformed profile")
            << QByteArray("profile FILE") << QByteArray("# check points\nhold 400 ft 20 s\nramp to 2000 ft at 500\n")
            << QByteArray("Cannot run profile source.in: line 3: missing the rate unit (fpm or m/s); expected ramp to "
                          "ALTITUDE ft|m at RATE fpm|m/s");
        QTest::addRow("missing profile") << QByteArray("profile FILE") << QByteArray()
                                         << QByteArray("Cannot run profile source.in: cannot read FILE: No such file "
                                                       "or directory");
        QTest::addRow("missing replay") << QByteArray("replay FILE") << QByteArray()
                                        << QByteArray("Cannot replay source.in: cannot read FILE: No such file or "
                                                      "directory");
        QTest::addRow("replay without altitude")
            << QByteArray("replay FILE") << QByteArray("time_s,speed\n0,1\n1,2\n")
            << QByteArray("Cannot replay source.in: CSV header needs one of the columns pressure_hpa, altitude_ft, "
                          "altitude_m");
    }

    void aSourceThatCannotOpenStopsBothProgramsWithTheSameLine()
    {
#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build");
#else
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, contents);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray source = QFile::encodeName(dir.filePath(QStringLiteral("source.in")));
        if (!contents.isEmpty()) {
            QFile file(QString::fromLocal8Bit(source));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        const QString script_path = dir.filePath(QStringLiteral("script.txt"));
        QFile script(script_path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("on\nrun 80\n" + command.replace("FILE", source) + "\nrun 10\n");
        script.close();
        const QByteArray line = "line 3: " + message.replace("FILE", source) + "\n";

        QProcess sim;
        sim.start(QStringLiteral(ZR50_SIM_PATH), {QStringLiteral("--unpaced"), QStringLiteral("--script"), script_path});
        QVERIFY(sim.waitForFinished(60000));
        QCOMPARE(sim.exitCode(), 2);
        const QByteArray sim_err = sim.readAllStandardError();
        QVERIFY2(sim_err.endsWith("zr50-sim: " + line), sim_err.constData());
        QVERIFY(!sim.readAllStandardOutput().contains("profile: "));

        QProcess runner;
        runner.start(QStringLiteral(ZR50_RUN_PATH), {script_path});
        QVERIFY(runner.waitForFinished(60000));
        QCOMPARE(runner.exitCode(), 2);
        QCOMPARE(runner.readAllStandardError(), "zr50-run: " + line);
#endif
    }
};

QTEST_MAIN(ProfileFramesTest)
#include "profile_frames_test.moc"
