// Drives a real window from a scenario script: the way tests, the README's screenshot and the
// resource measurements run the simulator without a person at the mouse. The lines are read by
// zr50-run's reader (core/script/script_reader.h) and carried out by zr50-run's executor
// (core/session/script_executor.h), so they mean what they mean there and a bad line gets
// zr50-run's message; this is only what the window does for the executor, working its own
// controls:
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
//   screenshot FILE                   the window below its menu bar as a PNG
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
#include "core/session/script_executor.h"

class TForm1;
struct LcdFrame;

class ScriptRunner final : public QObject, private ScriptHost {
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
    // What the executor answered: true when the next line may run now; else the runner waits
    // for the event points it wants, or for the window, or the script has ended.
    bool carryOn(ScriptOutcome outcome);
    void clickKey(KeyCode key);
    // The event points a command wanted have been taken (or the instrument is off).
    void advanceDone();
    void sentenceSent(const char* sentence);
    void fail(const QString& message, int status = 2);
    void printStartup();
    void finish();

    // What the window does for the executor.
    const char* program_name() const override { return "the window"; }
    Session& session() override;
    StateView view() const override;
    SentenceWatch& sentences() override { return m_sentences; }
    void power(bool on) override;
    void press(KeyCode key) override { clickKey(key); }
    void move_slider(Slider slider, int32_t count) override;
    void check_box(ScriptVerb box, bool on) override;
    void show_serial(bool on) override { m_serialOn = on; }
    bool tick(uint32_t count) override;
    // Typed into the Sensors dialog's box, which moves the slider.
    void set_input(double value, SensorUnit unit, const SetPoint& point) override;
    // The LCD as shown, read back from its widget.
    bool shown_frame(LcdFrame& frame, std::string& error) override;
    void print(std::string_view text) override;
    void note(const std::string& text) override;
    bool start_source(SourceKind kind, std::string_view text, std::string& error) override;
    bool start_ramp(const ScriptCommand& command, std::string& error) override;
    void stop_source(SourceKind kind) override;
    bool record(std::string_view path, std::string& error) override;
    bool record_off(std::string& error) override;
    bool start_zeroing(std::string& error) override;
    ScriptOutcome run_forever() override;
    // free, screenshot, rss, cpu, startup, close.
    ScriptOutcome carry_out(const ScriptCommand& command, std::string& error) override;

    TForm1& m_window;
    QByteArray m_script;
    std::size_t m_position = 0;  // of the next line in m_script
    std::string m_line;          // the line being carried out
    ScriptCommand m_command;     // read from m_line
    std::string m_error;
    QElapsedTimer m_clock;
    int m_lineNumber = 0;
    ScriptExecutor m_executor{*this};
    // Event points taken when the executor's wanted ones were asked of the driver.
    bool m_advancing = false;
    uint64_t m_pointsBefore = 0;
    bool m_failed = false;
    bool m_closed = false;
    bool m_runsForever = false;
    // The sentences so far and whether they are printed (`serial on|off`).
    SentenceWatch m_sentences;
    bool m_serialOn = true;
    std::string m_serialText;  // reused, so a cycle allocates nothing
};
