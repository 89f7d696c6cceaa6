/*
 * Carries the window's set-up from one run to the next through a settings file. The path has to be
 * checked before a QSettings opens it, and a file that cannot be understood is moved out of the
 * way. The file is then read into a WindowSetup, which is applied to the window with the command
 * line's options taking precedence. On the way back the state is gathered from the window into a
 * WindowSetup and written out. Problems met while reading or applying do not stop the start: they
 * become notes for the caller, and a default or a smaller zoom is used.
 */
#include "window/window_setup.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include <cstdint>
#include <string>

#include "controls/source_controls.h"
#include "core/formats/settings_file.h"
#include "core/net/feed.h"
#include "core/net/property_listener.h"
#include "core/text/file_bytes.h"
#include "core/text/file_save.h"
#include "serial/comm_window_menu.h"
#include "serial/serial_output.h"
#include "window/command_line.h"
#include "window/firmware_driver.h"
#include "window/pcmain.h"
#include "window/window_zoom.h"

namespace {

// The keys, written once.
constexpr const char* FORMAT = "format";
constexpr const char* ZOOM = "window/zoom";
constexpr const char* X = "window/x";
constexpr const char* Y = "window/y";
constexpr const char* SERIAL_DESTINATION = "serial/destination";
constexpr const char* SERIAL_LINE = "serial/line";
constexpr const char* REPLAY_SPEED = "replay/speed";
constexpr const char* FEED_ADDRESS = "feed/address";
constexpr const char* FLIGHTGEAR_WEB_HOST = "feed/flightgear-web";
// A group, not a single value: each dialog's folder is stored under it by the dialog's own key.
constexpr const char* FOLDERS_GROUP = "folders";
constexpr const char* MEMORY = "instrument/memory";

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Empty for a missing key as well as for text that is no integer, since toInt() clears ok for
// both; callers that must tell the two apart ask contains() first.
std::optional<int> read_int(QSettings& settings, const char* name)
{
    bool ok = false;
    const int value = settings.value(key(name)).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A set-up is a few hundred bytes; a file much larger is not one.
constexpr std::uintmax_t SETTINGS_MAX_BYTES = 1024 * 1024;

}  // namespace

// With ~/.config as the configuration folder, organisation O and application A, this gives
// ~/.config/O/A.conf. Both names must be set on the application before the call.
QString window_settings_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName() +
           QStringLiteral(".conf");
}

// True means the path may be used: nothing is there, the file is readable, or an unreadable one
// has been moved to another name. False means the file is still in place and must be neither read
// nor written. Each outcome but the first run and a readable file adds one note.
bool set_aside_unreadable_settings(const QString& path, QStringList& notes)
{
    const std::string file = QFile::encodeName(path).toStdString();
    // exists() follows links and is false for one whose target is gone; the second test keeps such
    // a link from passing for a first run.
    if (!QFile::exists(path) && !QFileInfo(path).isSymLink()) {
        return true;  // the first run
    }
    // Checked before anything opens it: reading a FIFO waits for a writer that may never come.
    if (const std::string kind = special_file_kind(file); !kind.empty()) {
        notes << QStringLiteral("the settings file %1: %2, not a file; the window starts as new and leaves it alone")
                     .arg(path, QString::fromStdString(kind));
        return false;
    }
    std::string bytes;
    std::string why;
    if (!read_file_bytes(file, SETTINGS_MAX_BYTES, "1 MB", bytes, why)) {
        notes << QStringLiteral("the settings file cannot be read (%1); the window starts as new and leaves it alone")
                     .arg(QString::fromStdString(why));
        return false;
    }
    const SettingsFileCheck check = check_settings_file(bytes, WINDOW_SETUP_FORMAT);
    if (check.verdict == SettingsFileVerdict::Readable) {
        return true;
    }
    const QString what = check.verdict == SettingsFileVerdict::NewerVersion ? QStringLiteral("is a later version's")
                                                                            : QStringLiteral("cannot be read");
    std::string aside;
    // The suffix depends on the verdict, so a later version's file can be told from a damaged one.
    // The new name comes back in aside for the note below.
    if (!set_file_aside(file, settings_set_aside_suffix(check.verdict), aside, why)) {
        notes << QStringLiteral(
                     "the settings file %1 %2 (%3) and cannot be set aside (%4); the window starts as new "
                     "and leaves it alone")
                     .arg(path, what, QString::fromStdString(check.why), QString::fromStdString(why));
        return false;
    }
    notes << QStringLiteral("the settings file %1 %2 (%3); it is kept as %4 and the window starts as new")
                 .arg(path, what, QString::fromStdString(check.why), QFile::decodeName(aside.c_str()));
    return true;
}

// Finds out whether the file can be written by writing it. The result is empty on success,
// otherwise the sentence to show the user.
QString settings_write_failure(QSettings& settings)
{
    // Written back as they are: the format line marks the file changed, so sync() writes it.
    settings.setValue(key(FORMAT), WINDOW_SETUP_FORMAT);
    settings.sync();
    // QSettings keeps the first error it met, so one from earlier use of the same object is
    // reported here too.
    if (settings.status() == QSettings::NoError) {
        return {};
    }
    return QStringLiteral("Settings cannot be saved: %1 cannot be written").arg(settings.fileName());
}

void show_settings_write_failure(TForm1& window, QSettings& settings)
{
    if (const QString failure = settings_write_failure(settings); !failure.isEmpty()) {
        window.sources().showMessage(failure);
    }
}

// A fault of the whole file returns a set-up of defaults; a fault in one value costs only that
// value. The settings themselves are not changed.
WindowSetup read_window_setup(QSettings& settings, QStringList& notes)
{
    WindowSetup setup;
    const QString file = settings.fileName();
    if (settings.status() != QSettings::NoError) {
        notes << QStringLiteral("the settings file %1 cannot be read; the window starts as new").arg(file);
        return setup;
    }
    const QStringList keys = settings.allKeys();
    if (keys.isEmpty()) {
        return setup;  // the first run
    }
    // A missing or non-numeric format reads as an empty optional, which equals no number, so it is
    // refused like a wrong one.
    if (read_int(settings, FORMAT) != WINDOW_SETUP_FORMAT) {
        notes << QStringLiteral("the settings file %1 is not this version's; the window starts as new").arg(file);
        return setup;
    }
    // Only adds the note. The default comes from leaving the field of setup unassigned, so a
    // caller of this must not have stored the bad value, or must reset it.
    const auto wrong = [&](const char* name) {
        notes << QStringLiteral("the settings file %1 has a bad %2 (%3); its default is used")
                     .arg(file, key(name), settings.value(key(name)).toString());
    };

    if (settings.contains(key(ZOOM))) {
        bool ok = false;
        const double zoom = settings.value(key(ZOOM)).toDouble(&ok);
        if (ok && TForm1::isZoom(zoom)) {
            setup.zoom = zoom;
        } else {
            wrong(ZOOM);
        }
    }
    // A position needs both halves. With x = 40 and no y, the note names y; when both are bad,
    // only x is named.
    if (settings.contains(key(X)) || settings.contains(key(Y))) {
        const std::optional<int> x = read_int(settings, X);
        const std::optional<int> y = read_int(settings, Y);
        if (x && y) {
            setup.position = QPoint(*x, *y);
        } else {
            wrong(x ? Y : X);
        }
    }
    // Taken unchecked, and empty when the key is missing. Whether the device can be opened shows
    // only when the set-up is applied.
    setup.serialDestination = settings.value(key(SERIAL_DESTINATION)).toString();
    if (settings.contains(key(SERIAL_LINE))) {
        std::string error;
        if (!parse_line_settings(settings.value(key(SERIAL_LINE)).toString().toStdString(), setup.line, error)) {
            // The parser writes straight into setup.line, so the defaults are put back whole after
            // a failure.
            setup.line = LineSettings{};
            wrong(SERIAL_LINE);
        }
    }
    if (settings.contains(key(REPLAY_SPEED))) {
        const std::optional<int> speed = read_int(settings, REPLAY_SPEED);
        if (speed && FirmwareDriver::isSpeed(*speed)) {
            setup.replaySpeed = *speed;
        } else {
            wrong(REPLAY_SPEED);
        }
    }
    if (settings.contains(key(FEED_ADDRESS))) {
        const QString address = settings.value(key(FEED_ADDRESS)).toString();
        FeedAddress parsed;
        std::string error;
        // Parsing serves only as a test here: the text is kept as it was written and the parsed
        // form is dropped.
        if (parse_feed_address(address.toStdString(), parsed, error)) {
            setup.feedAddress = address;
        } else {
            wrong(FEED_ADDRESS);
        }
    }
    if (settings.contains(key(FLIGHTGEAR_WEB_HOST))) {
        const QString host = settings.value(key(FLIGHTGEAR_WEB_HOST)).toString();
        FlightgearWebHost parsed;
        std::string error;
        if (parse_flightgear_web_host(host.toStdString(), parsed, error)) {
            setup.flightgearWebHost = host;
        } else {
            wrong(FLIGHTGEAR_WEB_HOST);
        }
    }
    if (settings.contains(key(MEMORY))) {
        const InstrumentMemoryRead read = read_instrument_memory(settings.value(key(MEMORY)).toString().toStdString());
        // The memory is taken even when there is a note with it.
        setup.memory = read.memory;
        if (!read.note.empty()) {
            notes << QStringLiteral("the settings file %1: %2").arg(file, QString::fromStdString(read.note));
        }
    }
    settings.beginGroup(key(FOLDERS_GROUP));
    // childKeys() gives the names without the group's prefix. They are not compared with the known
    // dialogs, so an unknown one is carried along and written back.
    for (const QString& dialog : settings.childKeys()) {
        const QString folder = settings.value(dialog).toString();
        if (!folder.isEmpty()) {
            setup.folders.insert(dialog, folder);
        }
    }
    // Without this, the caller's next access through the same object would look under the folders
    // group.
    settings.endGroup();
    return setup;
}

void write_window_setup(QSettings& settings, const WindowSetup& setup)
{
    // Only the keys this version writes are replaced: a key it does not know stays for the
    // version that wrote it.
    for (const char* name : {ZOOM,
                             X,
                             Y,
                             SERIAL_DESTINATION,
                             SERIAL_LINE,
                             REPLAY_SPEED,
                             FEED_ADDRESS,
                             FLIGHTGEAR_WEB_HOST,
                             MEMORY,
                             FOLDERS_GROUP}) {
        // Values that are optional below would otherwise keep their old entries when they are no
        // longer set. Removing the folders group removes every key in it.
        settings.remove(key(name));
    }
    settings.setValue(key(FORMAT), WINDOW_SETUP_FORMAT);
    settings.setValue(key(ZOOM), setup.zoom);
    // No position leaves both keys out, which reads back as no position rather than as a bad one.
    if (setup.position) {
        settings.setValue(key(X), setup.position->x());
        settings.setValue(key(Y), setup.position->y());
    }
    settings.setValue(key(SERIAL_DESTINATION), setup.serialDestination);
    settings.setValue(key(SERIAL_LINE), QString::fromStdString(format_line_settings(setup.line)));
    settings.setValue(key(REPLAY_SPEED), setup.replaySpeed);
    if (!setup.feedAddress.isEmpty()) {
        settings.setValue(key(FEED_ADDRESS), setup.feedAddress);
    }
    if (!setup.flightgearWebHost.isEmpty()) {
        settings.setValue(key(FLIGHTGEAR_WEB_HOST), setup.flightgearWebHost);
    }
    settings.setValue(key(MEMORY), QString::fromStdString(instrument_memory_text(setup.memory)));
    settings.beginGroup(key(FOLDERS_GROUP));
    for (auto it = setup.folders.cbegin(); it != setup.folders.cend(); ++it) {
        settings.setValue(it.key(), it.value());
    }
    settings.endGroup();
    // Writes now instead of at some later point. A failure is not returned; it shows in the
    // object's status().
    settings.sync();
}

// Each option is decided on its own: a speed given on the command line leaves the remembered zoom
// in force, and a serial destination given alone is used with the remembered line settings. The
// notes returned concern the zoom only.
QStringList apply_window_setup(TForm1& window, const WindowSetup& setup, const SimOptions& options)
{
    const auto given = [&](const char* name) { return options.given.contains(QString::fromLatin1(name)); };
    QStringList notes;
    instrument_memory_restore(setup.memory);
    // A place on a screen that is gone (an unplugged monitor) is left to the desktop.
    // The place is the top-level window's: the form may lie under a menu bar. Taken before the
    // zoom, which is measured against the screen the window is on, and again after it, which
    // centres a window not shown yet.
    const bool placed = setup.position && QGuiApplication::screenAt(*setup.position + QPoint(20, 20)) != nullptr;
    // The point tested lies 20 pixels in from the corner. On a single screen starting at (0, 0), a
    // corner at (-10, 5) tests (10, 25) and is kept, while (-30, 5) tests (-10, 25) and is
    // dropped.
    if (placed) {
        window.window()->move(*setup.position);
    }
    const double zoom = given("zoom") ? options.zoom : setup.zoom;
    if (!window.setZoom(zoom)) {
        double taken = 1.0;
        // The factors rise and a refused one changes nothing, so the last accepted is the largest
        // that fits and stays in force. For a refused 3 on a screen with room for 1.5 but not 2,
        // the loop takes 1, then 1.5, is refused 2, and taken ends at 1.5.
        for (const double smaller : TForm1::ZOOMS) {
            if (smaller < zoom && window.setZoom(smaller)) {
                taken = smaller;
            }
        }
        const QSize screen = free_screen_pixels(*window.window());
        notes << QStringLiteral("%1 %2 does not fit the screen's free %3 x %4 pixels; the window opens at %5 x")
                     .arg(given("zoom") ? QStringLiteral("--zoom") : QStringLiteral("the remembered zoom"))
                     .arg(zoom)
                     .arg(screen.width())
                     .arg(screen.height())
                     .arg(taken);
    }
    if (placed) {
        window.window()->move(*setup.position);
    }
    // Only one point near the corner was tested above, so the rest of the window may still reach
    // past the screen; this therefore follows the last move.
    keep_window_on_screen(*window.window());
    window.driver().setSpeed(given("speed") ? options.speed : setup.replaySpeed);
    window.setDialogFolders(setup.folders);
    window.sources().setReplayFolder(setup.folders.value(QString::fromLatin1(dialog_folder::REPLAY)));
    // A feed given on the command line only holds back the remembered address; its own address is
    // not set here.
    if (!setup.feedAddress.isEmpty() && !given("feed")) {
        window.sources().setAddress(SourceKind::Feed, setup.feedAddress);
    }
    if (!setup.flightgearWebHost.isEmpty() && !given("flightgear-web")) {
        window.sources().setAddress(SourceKind::FlightgearWeb, setup.flightgearWebHost);
    }
    // A remembered device that is gone fails to open, and the caption says so.
    window.commWindowMenu().output().startFromCommandLine(given("serial") ? options.serial : setup.serialDestination,
                                                          given("line") ? options.line : setup.line);
    return notes;
}

// The reverse of apply_window_setup(). It reads what is in force, so a zoom or speed that came
// from the command line is gathered like one chosen in the window.
WindowSetup window_setup_of(TForm1& window)
{
    WindowSetup setup;
    setup.zoom = window.zoom();
    // pos() and move() both count from the window's frame, so a saved place does not drift from
    // run to run.
    setup.position = window.window()->pos();
    const SerialOutput& output = window.commWindowMenu().output();
    switch (output.destination()) {
    case SerialOutput::Destination::Off:
        break;
    case SerialOutput::Destination::PseudoTerminal:
        setup.serialDestination = QString::fromLatin1(PTY_DESTINATION.data(), PTY_DESTINATION.size());
        break;
    case SerialOutput::Destination::Device:
        setup.serialDestination = output.devicePath();
        break;
    }
    setup.line = output.settings();
    setup.memory = instrument_memory_now();
    setup.replaySpeed = window.driver().speed();
    setup.folders = window.dialogFolders();
    // The replay folder is held by the sources, and theirs replaces the entry in the dialogs' map.
    // When they have none, the map's entry stays.
    if (!window.sources().replayFolder().isEmpty()) {
        setup.folders.insert(QString::fromLatin1(dialog_folder::REPLAY), window.sources().replayFolder());
    }
    // An address equal to the built-in default becomes empty, which write_window_setup() leaves
    // out, so the next run takes the default of its own version.
    const auto changed = [&window](SourceKind kind) {
        const QString address = window.sources().address(kind);
        return address != QString::fromUtf8(source_kind_row(kind).default_text) ? address : QString();
    };
    setup.feedAddress = changed(SourceKind::Feed);
    setup.flightgearWebHost = changed(SourceKind::FlightgearWeb);
    return setup;
}
