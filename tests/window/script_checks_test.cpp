// One script checks the same things in both programs: zr50-run and zr50-sim --script, each run as
// the real program on the same script, print the same standard output (serial lines, dumps,
// frames) and end with the same exit status and, for a check that does not hold, the same words
// after each program's own lead.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A default Ending, with status -1 and both streams empty, is what a run that timed out or never
// started gives back. A crash also has status -1 but keeps what the program had printed.
struct Ending {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `args` and the script's path, in `dir` (where `frame FILE` writes).
Ending run(const QString& program, const QStringList& args, const QTemporaryDir& dir, const QByteArray& script)
{
    const QString path = dir.filePath(QStringLiteral("script.zr50"));
    QFile file(path);
    // qFatal ends the whole test program here because QVERIFY returns without a value, which a
    // function that returns an Ending cannot do.
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // Closing flushes the buffered bytes, so the started program reads the whole script and not a
    // part of it.
    file.close();
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // The script's path goes last because the window's arguments end in --script, which takes the
    // path as its value. A failed start is not reported here; it shows as a false result from the
    // wait below.
    process.start(program, args + QStringList{path});
    Ending ending;
    // After 90 seconds the program is killed, and the second wait collects it before the QProcess
    // is destroyed. The status stays -1, which no row expects, so a hang fails its row.
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        return ending;
    }
    // exitCode means something only after a normal exit, so a crash is mapped to -1 and cannot
    // pass for status 0, 1 or 2.
    ending.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ending.out = process.readAllStandardOutput();
    ending.err = process.readAllStandardError();
    return ending;
}

// The last line of an error stream without `lead` (the window's platform may say things before).
QByteArray message_after(const QByteArray& err, const QByteArray& lead)
{
    const QList<QByteArray> lines = err.trimmed().split('\n');
    const QByteArray last = lines.isEmpty() ? QByteArray() : lines.last();
    // Without the lead, the result quotes it along with the whole stream. The two programs have
    // different leads, so even if both lack theirs the comparison fails and shows what was
    // printed.
    return last.startsWith(lead) ? last.mid(lead.size()) : "(no '" + lead + "' line) " + err;
}

// The splash and forty cycles at a steady altitude and temperature, the sentences off meanwhile.
const QByteArray SETTLED =
    "slider oat 2300\nslider pressure 3000\nslider vsi 2048\non\nserial off\nrun 120\nserial on\n";

}  // namespace

class ScriptChecksTest : public QObject {
    Q_OBJECT

private slots:
    void bothProgramsPrintAndEndAlike_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");  // after "line N: "; empty when it passes
        QTest::newRow("checks that hold, dumps and serial lines")
            << SETTLED +
                   "expect power == running\nexpect screen == screen_flight\nrun 3\ndump\n"
                   "wait serial . within 2\nserial off\nrun 2\nserial on\nrun 1\nexpect lamp == maroon\n"
                   "key cw\nwait key_pending == 0 within 5\nframe\ndump\n"
            << 0 << QByteArray();
        QTest::newRow("a check that does not hold")
            << SETTLED + "run 2\ndump\nexpect power == splash\nrun 5\ndump\n"
            << 1 << QByteArray("line 10: expected power == splash, found running");
        QTest::newRow("a wait that is not met")
            << SETTLED + "wait screen == screen_main_menu within 30\ndump\n"
            << 1
            << QByteArray("line 8: wait screen == screen_main_menu not met within 30 event points; last screen_flight");
        // SETTLED is left out so that the wait begins right after "on"; after SETTLED the power is
        // already running, as the first row checks.
        QTest::newRow("a wait that is met after some event points")
            << QByteArray("on\nwait power == running within 100\ndump\n") << 0 << QByteArray();
        // Status 2 stands for a line that cannot be carried out at all, and status 1 for a check
        // that was made and did not hold.
        QTest::newRow("a field neither program has")
            << QByteArray("on\nexpect splash_frames == 0\n") << 2
            << QByteArray(
                   "line 2: unknown field 'splash_frames'; expected serial, frame or a name that dump prints "
                   "(altitude_shown, screen, power, lamp...)");
        QTest::newRow("a wait that ends with the instrument off")
            << QByteArray("on\nrun 90\noff\nwait power == splash within 50\n") << 1
            << QByteArray("line 4: wait power == splash not met within 50 event points; last off");
        // An empty message beside status 1 leaves the wording open: the two programs must still
        // say the same, whatever it is.
        QTest::newRow("a serial line that is not the newest") << SETTLED + "run 1\nexpect serial nothing like it\n"
                                                              << 1 << QByteArray();
        QTest::newRow("no sentence yet") << QByteArray("expect serial x\n") << 1
                                         << QByteArray("line 1: expected serial x, found no sentence yet");
        QTest::newRow("a serial wait while the lines are off")
            << SETTLED + "serial off\nwait serial ^never within 4\nrun 1\n"
            << 1 << QByteArray();
        QTest::newRow("run forever while off goes on")
            << QByteArray("run forever\nexpect power == off\ndump\n") << 0 << QByteArray();
        QTest::newRow("the frame shown is the frame written")
            << SETTLED + "frame shown.txt\nexpect frame shown.txt\nrun 1\nexpect frame shown.txt\n"
            << 0 << QByteArray();
        QTest::newRow("a frame that differs")
            << SETTLED + "frame shown.txt\nkey select\nrun 2\nexpect frame shown.txt\n"
            << 1 << QByteArray();
        QTest::newRow("the blank frame before the first")
            << QByteArray("frame\nframe blank.pbm\nexpect frame blank.pbm\non\nframe\n") << 0 << QByteArray();
        QTest::newRow("the menu walked by its text")
            << SETTLED +
                   "expect text ft\nkey select\nwait text ^MAIN MENU within 5\nexpect selected ^EXIT MENU$\nkey cw\n"
                   "wait text MAX/MIN within 3\nexpect selected ^MAX/MIN VALUES$\ndump\n"
            << 0 << QByteArray();
        QTest::newRow("a text that is not there") << SETTLED + "expect text ^MAIN MENU\n" << 1 << QByteArray();
        QTest::newRow("no selected row on a flight page") << SETTLED + "expect selected .\n" << 1 << QByteArray();
        QTest::newRow("a text wait that is not met") << SETTLED + "wait text ZERO VSI within 10\n" << 1 << QByteArray();
        // A backtracking engine takes minutes or forever over these; each program ends at once.
        QTest::newRow("a nested star that finds no Q") << SETTLED + "expect text (.*)*Q\n" << 1 << QByteArray();
        // The script receives (\S+\s*)*ERROR. The inner and outer repeats can divide the same
        // letters in very many ways, and the wait may try the pattern at 40 event points, so slow
        // matching would run into the time limit.
        QTest::newRow("nested words without the word, at every event point")
            << SETTLED + "wait text (\\S+\\s*)*ERROR within 40\n"
            << 1 << QByteArray();
        QTest::newRow("nested words with the word") << SETTLED + "wait text (\\S+\\s*)*ft within 40\ndump\n"
                                                    << 0 << QByteArray();
        QTest::newRow("a frame file that is not there")
            << QByteArray("expect frame no-such-frame.txt\n") << 2
            << QByteArray(
                   "line 1: cannot read frame file 'no-such-frame.txt': No such file or directory;"
                   " expected a frame as frame FILE writes it (text, .pbm or .png)");
    }

    void bothProgramsPrintAndEndAlike()
    {
#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        QFETCH(QByteArray, script);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        // Each program gets its own directory, so a frame file written by one can never satisfy
        // the other's "expect frame".
        QTemporaryDir runner_dir;
        QTemporaryDir window_dir;
        QVERIFY(runner_dir.isValid() && window_dir.isValid());
        const Ending runner = run(QStringLiteral(ZR50_RUN_PATH), {}, runner_dir, script);
        const Ending window =
            run(QStringLiteral(ZR50_SIM_PATH),
                {QStringLiteral("--no-settings"), QStringLiteral("--unpaced"), QStringLiteral("--script")},
                window_dir,
                script);
        // The status comes first because two runs that both timed out would have equal, empty
        // outputs. QVERIFY2 is used so that a failure prints the error stream, which usually tells
        // why.
        QVERIFY2(runner.status == status, runner.err.constData());
        QVERIFY2(window.status == status, window.err.constData());
        QCOMPARE(window.out, runner.out);
        if (status != 0) {
            // Only the program's name is cut off, so the line number stays in the text and is
            // compared too.
            const QByteArray said = message_after(runner.err, "zr50-run: ");
            QCOMPARE(message_after(window.err, "zr50-sim: "), said);
            if (!message.isEmpty()) {
                QCOMPARE(said, message);
            }
        }
#endif
    }
};

// QTEST_MAIN supplies main with an application object. The .moc include after it is needed because
// a Q_OBJECT class declared in a .cpp file has its generated code compiled in with it.
QTEST_MAIN(ScriptChecksTest)
#include "script_checks_test.moc"
