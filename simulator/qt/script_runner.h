// Drives a real window from a scenario script: the way tests, the README's screenshot and the
// resource measurements run the simulator without a person at the mouse. The lines are read by
// zr50-run's reader (core/script_reader.h), so they mean what they mean there and a bad line gets
// zr50-run's message; the commands are carried out by working the window's own controls:
//   on | off                          click ON / OFF
//   key select|cw|ccw|f1|f2           click the centre button, Clockwise, AntiClockwise, F1, F2
//   slider pressure|vsi|oat N         move the slider to N
//   calibrate on|off, keyfast on|off  check or uncheck the box
//   tick [N]                          N ticks of the blink timer (its own clock is stopped)
//   run N                             let the instrument reach N more event points
//   frame [FILE]                      the LCD as shown on screen, read back from the widget
//   replay FILE | replay off          replay a flight log from the current event point, or stop
//   set altitude|pressure|vsi|oat N UNIT   type the value into the Sensors dialog's box
//   ramp altitude to N UNIT at R UNIT | ramp off   ramp the altitude from where it stands, or stop
//   profile FILE | profile off        run a check-point profile as the dialog does, or stop; each
//                                     step's start prints "profile: step N: ..." as zr50-run does
//   zero vsi                          "Zero VSI at rest", waiting until the flight pages show again
// and a few of the window's own:
//   free                              let the instrument run on by itself, as in normal use
//                                     (a later run N still waits for N event points)
//   screenshot FILE                   the whole window as a PNG
//   rss                               "rss: N kB", the program's resident memory
//   cpu                               "cpu: C ms in W ms": processor time used, wall time passed
//   startup                           "startup: first paint N ms ...", from the program's start
//   close                             close the window (ends the program, exit status 0)
// The script ends the program when it runs out. A line it cannot take ends it with status 2 and
// "zr50-sim: line N: " and what was wrong on the error stream; zr50-run's own commands (dump,
// serial, expect, wait, run forever) are such lines here.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstddef>
#include <string>

#include "core/script_reader.h"

class ProfileSource;
class TForm1;

class ScriptRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptRunner)

public:
    // `script` is the script file's bytes.
    ScriptRunner(TForm1& window, QByteArray script, QObject* parent = nullptr);

    // Starts at the first line once the event loop runs.
    void start();

private:
    void next();
    // Carries out one command; returns false when it has started a run that ends in next(), or
    // failed.
    bool execute(const ScriptCommand& command);
    void clickKey(KeyCode key);
    // "profile: step N: ..." for each step of the playing profile begun since the last call.
    void announceProfileSteps();
    // One more event point while `zero vsi` runs; false once it has ended (failed: the script too).
    bool waitForZeroing();
    void fail(const QString& message);
    void printStartup();
    void finish();

    TForm1& m_window;
    QByteArray m_script;
    std::size_t m_position = 0;  // of the next line in m_script
    std::string m_line;          // the line being carried out
    ScriptCommand m_command;     // read from m_line
    std::string m_error;
    QElapsedTimer m_clock;
    int m_lineNumber = 0;
    // The profile whose steps are told (compared with the playing one, never read once it has
    // gone) and how many have been told.
    const ProfileSource* m_profile = nullptr;
    std::size_t m_profileStepsTold = 0;
    bool m_failed = false;
    bool m_closed = false;
    bool m_zeroingVsi = false;  // `zero vsi` runs: the next line waits for its end
};
