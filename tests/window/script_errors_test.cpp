// One reader for both programs: the same bad script line stops zr50-run and zr50-sim --script with
// the same message, word for word after each program's own lead, and exit status 2; zr50-run's
// commands run in both, and a command of the window only is one clear line in zr50-run.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Standard output is not kept, since these tests compare only the exit status and the error text.
// Status -1 covers a timeout, a failed start and a crash.
struct Ending {
    int status = -1;
    QByteArray err;
};

// Runs `program` on `script` (written to a file in `dir`) with `args` before the script's path.
Ending run(const QString& program, const QStringList& args, const QTemporaryDir& dir, const QByteArray& script)
{
    const QString path = dir.filePath(QStringLiteral("script.zr50"));
    QFile file(path);
    // The length check catches a short write, which would otherwise test a cut-off script and
    // blame the program for the result.
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    file.close();
    QProcess process;
    // The working directory stays that of the test itself. The rows that reach the opening of a
    // file name absolute paths, so they do not depend on it.
    process.start(program, args + QStringList{path});
    Ending ending;
    // A false result also covers a program that could not be started. Either way the default
    // Ending is returned without the error text, and its -1 fails the status comparison in the
    // caller.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return ending;
    }
    ending.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ending.err = process.readAllStandardError();
    return ending;
}

// The last line of an error stream without `lead` (the window's platform may say things before).
QByteArray message_after(const QByteArray& err, const QByteArray& lead)
{
    // Trimming first matters: the newline that ends the stream would otherwise make the last piece
    // empty, and the message would be missed.
    const QList<QByteArray> lines = err.trimmed().split('\n');
    const QByteArray last = lines.isEmpty() ? QByteArray() : lines.last();
    // When the lead is missing the whole stream is returned behind a note, so the failed
    // comparison shows what the program really said, for example the right message under a wrong
    // line number.
    return last.startsWith(lead) ? last.mid(lead.size()) : "(no '" + lead + "' line) " + err;
}

}  // namespace

// Qt Test runs each test slot once for every row that the slot of the same name plus _data adds.
// The pairing goes by name, so the order of the slots in the class does not matter.
class ScriptErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void aBadLineGivesTheSameMessageInBothPrograms_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("message");  // after "line 4: "
        // Common parsers such as strtol accept a leading plus sign, so this row holds both
        // programs to digits only.
        QTest::newRow("signed tick") << QByteArray("tick +5")
                                     << QByteArray(
                                            "'+5' is not a whole decimal number; expected a whole decimal "
                                            "number 0..100000000");
        // One above the limit, so the row fails if the bound is moved up or compared the wrong
        // way. The wording also differs from that for a word which is no number at all.
        QTest::newRow("tick above its limit") << QByteArray("tick 100000001")
                                              << QByteArray(
                                                     "'100000001' is out of range; expected a whole decimal "
                                                     "number 0..100000000");
        QTest::newRow("signed run") << QByteArray("run +5")
                                    << QByteArray(
                                           "'+5' is not a whole decimal number; expected a whole decimal "
                                           "number 0..100000000 or forever");
        // 4097 is the first value refused, as 4096 itself belongs to the range.
        QTest::newRow("slider above its top") << QByteArray("slider vsi 4097")
                                              << QByteArray(
                                                     "'4097' is out of range; expected a whole decimal number "
                                                     "0..4096");
        QTest::newRow("unknown slider") << QByteArray("slider altitude 5")
                                        << QByteArray("unknown slider 'altitude'; expected pressure, vsi or oat");
        QTest::newRow("unknown key") << QByteArray("key up")
                                     << QByteArray("unknown key 'up'; expected select, cw, ccw, f1 or f2");
        QTest::newRow("run without count") << QByteArray("run")
                                           << QByteArray(
                                                  "'run' is missing a word; expected run N (N 0..100000000) "
                                                  "or run forever");
        QTest::newRow("frame with two files")
            << QByteArray("frame a b") << QByteArray("unexpected word 'b'; expected frame [FILE]");
        QTest::newRow("box setting") << QByteArray("calibrate yes")
                                     << QByteArray("unknown setting 'yes'; expected calibrate on|off");
        QTest::newRow("word after on") << QByteArray("on extra") << QByteArray("unexpected word 'extra'; expected on");
        QTest::newRow("unknown command")
            << QByteArray("bogus")
            << QByteArray(
                   "unknown command 'bogus'; expected on, off, key, slider, "
                   "calibrate, keyfast, tick, run, frame, record, dump, serial, "
                   "replay, set, ramp, profile, zero, expect, wait, checkpoint or restore");
        // The length 2 is given outright for the two raw bytes. The message must show each as a
        // visible escape, so the doubled backslashes in the expected text stand for the four
        // printed characters \x01 and \xff.
        QTest::newRow("bytes of no text")
            << QByteArray("\x01\xff", 2)
            << QByteArray(
                   "unknown command '\\x01\\xff'; expected on, off, key, slider, "
                   "calibrate, keyfast, tick, run, frame, record, dump, serial, "
                   "replay, set, ramp, profile, zero, expect, wait, checkpoint or restore");
        QTest::newRow("set without unit")
            << QByteArray("set altitude 5000")
            << QByteArray("missing the altitude unit (ft or m); expected set altitude N ft|m");
        QTest::newRow("set in an unknown unit")
            << QByteArray("set oat 288 K") << QByteArray("unknown oat unit 'K' (C or F); expected set oat N C|F");
        // Zero is the whole number just below the lowest rate allowed. The message gives the range
        // first and then the form of the command, so both are pinned.
        QTest::newRow("ramp at no rate") << QByteArray("ramp altitude to 5000 ft at 0 fpm")
                                         << QByteArray(
                                                "a rate of 0 fpm is not within 1 to 100000 fpm; expected ramp "
                                                "altitude to N ft|m at R fpm|m/s");
        // The message names the profile by its file name alone and then gives the full path with
        // the system's reason.
        QTest::newRow("profile that is not there")
            << QByteArray("profile /nonexistent-zr50-dir/a.profile")
            << QByteArray(
                   "Cannot run profile a.profile: cannot read /nonexistent-zr50-dir/a.profile: No such file or "
                   "directory");
        // One character over the limit. The word is no command either, so the row also pins that
        // the length is judged before the command is looked up.
        QTest::newRow("line too long") << QByteArray(4097, 'a')
                                       << QByteArray("line too long; expected at most 4096 characters");
        // The missing directory makes the open fail for every user, where a write-protected file
        // would still open for an administrator.
        QTest::newRow("unwritable frame file")
            << QByteArray("frame /nonexistent-zr50-dir/f.png")
            << QByteArray(
                   "cannot write frame file '/nonexistent-zr50-dir/f.png': cannot open for writing: No "
                   "such file or directory; expected a writable path (.png, .pbm, or anything else for text)");
        QTest::newRow("unwritable recording")
            << QByteArray("record /nonexistent-zr50-dir/lcd.gif")
            << QByteArray(
                   "cannot write recording '/nonexistent-zr50-dir/lcd.gif': cannot open for writing: No "
                   "such file or directory; expected a writable path for the GIF");
        QTest::newRow("record without a file")
            << QByteArray("record") << QByteArray("'record' is missing a word; expected record FILE or record off");
    }

    void aBadLineGivesTheSameMessageInBothPrograms()
    {
#ifndef ZR50_RUN_PATH
        // Without the runner there is no reference, so the whole comparison is skipped and the
        // window is not started either.
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Comments, a blank line and a good command first: the line numbers agree too. ON, so the
        // window's LCD shows a frame for `frame` to read.
        const QByteArray script = "# a bad line\n\non\n" + line + "\nslider oat 100\n";
        // Both runs write script.zr50 in the same directory. That works because run returns only
        // after its program has ended, so the second write cannot disturb the first reader.
        const Ending runner = run(QStringLiteral(ZR50_RUN_PATH), {}, dir, script);
        const Ending window =
            run(QStringLiteral(ZR50_SIM_PATH),
                {QStringLiteral("--no-settings"), QStringLiteral("--unpaced"), QStringLiteral("--script")},
                dir,
                script);
        QCOMPARE(runner.status, 2);
        QCOMPARE(window.status, 2);
        QCOMPARE(message_after(runner.err, "zr50-run: line 4: "), message);
        QCOMPARE(message_after(window.err, "zr50-sim: line 4: "), message);
#endif
    }

    // '#' after a blank starts a comment in a script as in a profile, in both programs: the
    // commented lines run, and a bad line after them is still found on its own line number.
    void aCommentAfterACommandRunsInBothPrograms_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");  // of the last line, after "line 5: "; empty when it ends well
        const QByteArray commented = "on   # power\nslider oat 100\t# cold\ntick 3 #three\n# a whole line\n";
        QTest::newRow("commented lines run") << commented << 0 << QByteArray();
        // No blank stands before this '#', so it stays part of the word, and the message must
        // quote the key with it.
        QTest::newRow("a hash inside a word is no comment")
            << commented + "key select#now\n"
            << 2 << QByteArray("unknown key 'select#now'; expected select, cw, ccw, f1 or f2");
        // C's isspace counts a vertical tab as white space, so a splitter built on it would read
        // "tick 3" and succeed. Here the text has to stay one word, with byte 0x0b shown as an
        // escape.
        QTest::newRow("a vertical tab is no blank")
            << commented + "tick\v3\n"
            << 2
            << QByteArray(
                   "unknown command 'tick\\x0b3'; expected on, off, key, slider, calibrate, keyfast, tick, "
                   "run, frame, record, dump, serial, replay, set, ramp, profile, zero, expect, wait, checkpoint or "
                   "restore");
    }

    void aCommentAfterACommandRunsInBothPrograms()
    {
#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build; nothing to compare the window with");
#else
        QFETCH(QByteArray, script);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Ending runner = run(QStringLiteral(ZR50_RUN_PATH), {}, dir, script);
        const Ending window =
            run(QStringLiteral(ZR50_SIM_PATH),
                {QStringLiteral("--no-settings"), QStringLiteral("--unpaced"), QStringLiteral("--script")},
                dir,
                script);
        QCOMPARE(runner.status, status);
        QCOMPARE(window.status, status);
        if (status != 0) {
            QCOMPARE(message_after(runner.err, "zr50-run: line 5: "), message);
            QCOMPARE(message_after(window.err, "zr50-sim: line 5: "), message);
        } else {
            // A script that ends well must leave no line of the program's own. The search is for
            // its name, not for an empty stream, because other text may be there.
            QVERIFY2(!runner.err.contains("zr50-run:"), runner.err.constData());
            QVERIFY2(!window.err.contains("zr50-sim:"), window.err.constData());
        }
#endif
    }

    void aCommandOfTheOtherProgramIsOneClearLine_data()
    {
        // The flag chooses which program runs the line: true for the window, false for zr50-run.
        QTest::addColumn<bool>("window");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("message");  // after "line 1: "
        const QByteArray runner_commands =
            "on, off, key, slider, calibrate, keyfast, tick, run, frame, record, dump, "
            "serial, replay, set, ramp, profile, zero, expect, wait, checkpoint or restore";
        // A name that only the window knows gets its own wording in place of the "unknown command"
        // that "bogus" gets, followed by the same list of commands. The + binds before <<, so the
        // column receives one joined text.
        QTest::newRow("screenshot in zr50-run")
            << false << QByteArray("screenshot w.png")
            << "'screenshot' is a command of zr50-sim --script only; expected " + runner_commands;
        QTest::newRow("free in zr50-run")
            << false << QByteArray("free")
            << "'free' is a command of zr50-sim --script only; expected " + runner_commands;
    }

    // zr50-run's own commands, once refused by the window, run in both and end alike.
    void aLineOfZr50RunRunsInBothPrograms_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");  // after "line 1: "; empty when it passes
        QTest::newRow("dump") << QByteArray("dump") << 0 << QByteArray();
        QTest::newRow("serial off") << QByteArray("serial off") << 0 << QByteArray();
        // Nothing has switched the instrument on, so its power is off from the start; the failing
        // check and the wait below rely on the same state.
        QTest::newRow("expect that holds") << QByteArray("expect power == off") << 0 << QByteArray();
        QTest::newRow("expect that does not hold")
            << QByteArray("expect power == running") << 1 << QByteArray("expected power == running, found off");
        // The limit of 5 event points must run out even though the instrument is off; a wait that
        // never counted them would hang until the time limit.
        QTest::newRow("wait while off") << QByteArray("wait power == running within 5") << 1
                                        << QByteArray("wait power == running not met within 5 event points; last off");
        // With nothing switched on, the run has to end by itself with status 0. If it really went
        // on forever, run would kill the program and report -1.
        QTest::newRow("run forever while off") << QByteArray("run forever") << 0 << QByteArray();
    }

    void aLineOfZr50RunRunsInBothPrograms()
    {
#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build");
#else
        QFETCH(QByteArray, line);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Ending runner = run(QStringLiteral(ZR50_RUN_PATH), {}, dir, line + "\n");
        const Ending window =
            run(QStringLiteral(ZR50_SIM_PATH),
                {QStringLiteral("--no-settings"), QStringLiteral("--unpaced"), QStringLiteral("--script")},
                dir,
                line + "\n");
        QCOMPARE(runner.status, status);
        QCOMPARE(window.status, status);
        // An empty message means that the line passes, and then only the two statuses are checked.
        if (!message.isEmpty()) {
            QCOMPARE(message_after(runner.err, "zr50-run: line 1: "), message);
            QCOMPARE(message_after(window.err, "zr50-sim: line 1: "), message);
        }
#endif
    }

    void aCommandOfTheOtherProgramIsOneClearLine()
    {
#ifndef ZR50_RUN_PATH
        QSKIP("zr50-run is not part of this build");
#else
        QFETCH(bool, window);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Only the chosen program is started, as the other one has the command and would have no
        // refusal to compare.
        const Ending ending =
            window ? run(QStringLiteral(ZR50_SIM_PATH),
                         {QStringLiteral("--no-settings"), QStringLiteral("--unpaced"), QStringLiteral("--script")},
                         dir,
                         line + "\n")
                   : run(QStringLiteral(ZR50_RUN_PATH), {}, dir, line + "\n");
        // A command that belongs to the other program counts as a bad line, status 2, and not as a
        // failed check.
        QCOMPARE(ending.status, 2);
        QCOMPARE(message_after(ending.err, window ? "zr50-sim: line 1: " : "zr50-run: line 1: "), message);
#endif
    }
};

// As the class sits in this .cpp file, the .moc include below must stay; without it the code that
// Q_OBJECT declares would be missing at link time.
QTEST_MAIN(ScriptErrorsTest)
#include "script_errors_test.moc"
