// What the window remembers of how it was set up, from one run to the next: zoom, position, the
// serial destination and its line settings, the replay speed, the last folder of each file dialog
// and the live feed's address; and beside it the instrument's memory (its VSI zero,
// core/instrument/instrument_memory.h), what the instrument keeps across OFF and ON. Every ON still restores
// the instrument's factory settings. Kept with QSettings in the desktop's usual place
// (~/.config/zr50sim/zr50-sim.conf on Linux).
#pragma once

#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/instrument/instrument_memory.h"
#include "core/instrument/serial_line.h"

class QSettings;
class TForm1;
struct SimOptions;

struct WindowSetup {
    double zoom = 1.0;
    std::optional<QPoint> position;  // the frame's top-left corner; none lets the desktop place it
    QString serialDestination;       // a device path, "pty", or empty for none
    LineSettings line;
    int replaySpeed = 1;
    QHash<QString, QString> folders;  // the last folder of each file dialog, by the dialog's key
    QString feedAddress;              // empty for the default
    QString flightgearWebHost;        // "Live from FlightGear web..."'s host; empty for the default
    InstrumentMemory memory;          // FIRST_RUN_MEMORY for a new window
};

// The file dialogs' keys in `folders`.
namespace dialog_folder {
inline constexpr const char* LCD_PICTURE = "lcd-picture";
inline constexpr const char* WINDOW_PICTURE = "window-picture";
inline constexpr const char* RECORDING = "recording";
inline constexpr const char* REPLAY = "replay";
inline constexpr const char* COMM_LOG = "comm-log";
inline constexpr const char* REPORT = "report";
inline constexpr const char* SESSION_SCRIPT = "session-script";
}  // namespace dialog_folder

// The format written by this version; a file of another format is left alone.
constexpr int WINDOW_SETUP_FORMAT = 1;

// Where the window keeps its set-up: QSettings' own place for it, ~/.config/zr50sim/zr50-sim.conf
// (under XDG_CONFIG_HOME when that is set).
QString window_settings_path();

// Readies the settings file at `path` before QSettings reads it. A file the window cannot read
// (core/formats/settings_file.h: a later version's, one without its format line, binary, empty,
// all NUL, cut off) is set aside under a free name that says why, NAME.newer-version or
// NAME.unreadable, with a note naming it; the window then starts as new. False when the file must
// not be written at close: a folder, FIFO or device, a file that cannot be read, or one that could
// not be set aside (each with a note).
bool set_aside_unreadable_settings(const QString& path, QStringList& notes);

// Whether the set-up can be saved, found by writing `settings` back as they are. Empty when it
// can, else the line the strip shows.
QString settings_write_failure(QSettings& settings);
// At start: a set-up that cannot be saved is said in the window's strip, while there is still time
// to do something about it, not only in a note at close.
void show_settings_write_failure(TForm1& window, QSettings& settings);

// Reads the set-up from `settings`. A file that cannot be read, that is not this program's or that
// holds values out of range gives the defaults for what is wrong and a note for each, never an
// error: the window always starts.
WindowSetup read_window_setup(QSettings& settings, QStringList& notes);
// Writes `setup` over what `settings` held of it; keys it does not know (a later version's) stay.
void write_window_setup(QSettings& settings, const WindowSetup& setup);

// Sets the window up as `setup` says (the instrument's memory too), except where the command line (`options.given`)
// names a value itself: zoom, speed, place (when still on a screen), dialog folders, feed address, and the serial
// destination with its line settings, opened as --serial opens it. A zoom that does not fit the
// screen is refused for the largest that does; the note returned says so. The window ends wholly
// on its screen.
QStringList apply_window_setup(TForm1& window, const WindowSetup& setup, const SimOptions& options);
// The window's set-up as it stands, to be written when it closes.
WindowSetup window_setup_of(TForm1& window);
