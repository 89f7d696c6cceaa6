// Drives a real window from a scenario script: the way tests, the README's screenshot and the
// resource measurements run the simulator without a person at the mouse. The lines are read by
// zr50-run's reader (core/script/script_reader.h), so they mean what they mean there and a bad line gets
// zr50-run's message; the commands are carried out by working the window's own controls:
//   on | off                          click ON / OFF
//   key select|cw|ccw|f1|f2           click the centre button, Clockwise, AntiClockwise, F1, F2
//   slider pressure|vsi|oat N         move the slider to N
//   calibrate on|off, keyfast on|off  check or uncheck the box
//   tick [N]                          N ticks of the blink timer (its own clock is stopped)
//   run N                             let the instrument reach N more event points
//   run forever                       let it run on until the window closes or SIGINT or SIGTERM
//                                     comes (which then ends the program cleanly, status 0); as
//                                     in zr50-run the next line runs only once it is off
//   frame [FILE]                      the LCD as shown on screen, read back from the widget
//   replay FILE | replay off          replay a flight log from the current event point, or stop
//   set altitude|pressure|vsi|oat N UNIT   type the value into the Sensors dialog's box
//   ramp altitude to N UNIT at R UNIT | ramp off   ramp the altitude from where it stands, or stop
//   profile FILE | profile off        run a check-point profile as the dialog does, or stop; each
//                                     step's start prints "profile: step N: ..." as zr50-run does
//   dump, expect, wait, serial on|off as in zr50-run, with its words: the fields of the state
//                                     (core/script/state_fields.h), each sentence as a "serial: " line on
//                                     standard output, `expect frame` against the LCD as shown,
//                                     `expect text`, `expect selected` and `wait text` against
//                                     the LCD's reading (core/instrument/lcd_reading.h)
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
// "zr50-sim: line N: " and what was wrong on the error stream; a check that does not hold ends it
// with status 1 and zr50-run's words for what was expected and found.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/script/script_reader.h"
#include "core/script/script_verdicts.h"

class ProfileSource;
class TForm1;
struct LcdFrame;

class ScriptRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptRunner)

public:
    // `script` is the script file's bytes.
    ScriptRunner(TForm1& window, QByteArray script, QObject* parent = nullptr);

    // Starts at the first line once the event loop runs.
    void start();
    // After `run forever`: a stop signal ends the script cleanly, as in zr50-run.
    bool runsForever() const { return m_runsForever; }

private:
    void next();
    // Carries out one command; returns false when it has started a run that ends in next(), or
    // failed.
    bool execute(const ScriptCommand& command);
    void clickKey(KeyCode key);
    // A run the script started has ended: a wait goes on or ends, else the next line.
    void advanceDone();
    // One more event point of a wait has passed (or the instrument is off): ends it or goes on.
    void continueWait();
    bool waitMet();
    // A `wait` or `wait serial` (m_command): true when met at once; else false, and it waits or
    // has failed.
    bool startWait();
    // The LCD as shown, read back from its widget; false (the script failed) when it is no frame.
    bool shownFrame(LcdFrame& frame);
    bool expectFrame(std::string_view path);
    // A check that does not hold: exit status 1.
    void checkFailed(const std::string& failure);
    void printDump();
    void sentenceSent(const char* sentence);
    void fail(const QString& message, int status = 2);
    // One more event point while `zero vsi` runs; false once it has ended (failed: the script too).
    bool waitForZeroing();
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
    bool m_failed = false;
    bool m_closed = false;
    bool m_runsForever = false;
    // The sentences so far and whether they are printed (`serial on|off`).
    SentenceWatch m_sentences;
    bool m_serialOn = true;
    std::string m_serialText;  // reused, so a cycle allocates nothing
    // A `wait` being carried out (m_command, read from m_line, stays until the next line), and the
    // event points it may still take.
    bool m_waiting = false;
    uint32_t m_waitLeft = 0;
    bool m_zeroingVsi = false;  // `zero vsi` runs: the next line waits for its end
};
