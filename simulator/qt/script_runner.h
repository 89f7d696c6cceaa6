// Drives a real window from a scenario script: the way tests, the README's screenshot and the
// resource measurements run the simulator without a person at the mouse. The commands are those
// of zr50-run with the same meaning, carried out by working the window's own controls:
//   on | off                          click ON / OFF
//   key select|cw|ccw|f1|f2           click the centre button, Clockwise, AntiClockwise, F1, F2
//   slider pressure|vsi|oat N         move the slider to N
//   calibrate on|off, keyfast on|off  check or uncheck the box
//   tick [N]                          N ticks of the blink timer (its own clock is stopped)
//   run N                             let the instrument reach N more event points
//   frame [FILE]                      the LCD as shown on screen, read back from the widget
//   replay FILE | replay off          replay a flight log from the current event point, or stop
// and a few of the window's own:
//   free                              let the instrument run on by itself, as in normal use
//                                     (a later run N still waits for N event points)
//   screenshot FILE                   the whole window as a PNG
//   rss                               "rss: N kB", the program's resident memory
//   cpu                               "cpu: C ms in W ms": processor time used, wall time passed
//   startup                           "startup: first paint N ms ...", from the program's start
//   close                             close the window (ends the program, exit status 0)
// The script ends the program when it runs out. A line it cannot take ends it with status 2.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

class TForm1;

class ScriptRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptRunner)

public:
    ScriptRunner(TForm1& window, QStringList lines, QObject* parent = nullptr);

    // Starts at the first line once the event loop runs.
    void start();

private:
    void next();
    // Carries out one command; returns false when it has started a run that ends in next().
    bool execute(const QStringList& words);
    void fail(const QString& message);
    void printStartup();
    void finish();

    TForm1& m_window;
    QStringList m_lines;
    QElapsedTimer m_clock;
    int m_lineNumber = 0;
    bool m_failed = false;
};
