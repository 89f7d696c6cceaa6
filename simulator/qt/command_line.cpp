/*
 * Turns the program's arguments into a SimOptions and an outcome. One static table pairs each Qt
 * option with a function that checks its value and stores it. parse_command_line registers the
 * table with QCommandLineParser, settles syntax errors, help, version and stray arguments, and
 * then applies the given options in the order of the table, not in the order typed. The checks
 * between input sources rest on that order, as each looks only at sources applied before it. The
 * first function to refuse ends the work, and its error text goes back with the usage.
 */
#include "command_line.h"

#include <QCommandLineParser>

#include "core/net/feed.h"
#include "core/net/property_listener.h"
#include "core/net/xplane_packets.h"
#include "firmware_driver.h"
#include "pcmain.h"

namespace {

bool parse_zoom(const QString& value, SimOptions& options, QString& error)
{
    bool ok = false;
    const double zoom = value.toDouble(&ok);
    if (ok && TForm1::isZoom(zoom)) {
        options.zoom = zoom;
        return true;
    }
    error = QStringLiteral("--zoom takes 1, 1.5, 2 or 3, not '%1'.").arg(value);
    return false;
}

// toInt takes whole numbers only, so "2.0" already fails there; "3" converts but is refused by
// isSpeed.
bool parse_speed(const QString& value, SimOptions& options, QString& error)
{
    bool ok = false;
    const int speed = value.toInt(&ok);
    if (ok && FirmwareDriver::isSpeed(speed)) {
        options.speed = speed;
        return true;
    }
    error = QStringLiteral("--speed takes 1, 2, 5, 10, 30 or 60, not '%1'.").arg(value);
    return false;
}

// One source at a time; the table applies --replay first.
bool parse_feed(const QString& value, SimOptions& options, QString& error)
{
    if (!options.replay.isEmpty()) {
        error = QStringLiteral("--feed and --replay cannot be used together: the inputs have one source.");
        return false;
    }
    // The address is parsed only to check it: options keeps the text as typed, and the parsed form
    // is dropped here.
    FeedAddress address;
    std::string why;
    if (!parse_feed_address(value.toStdString(), address, why)) {
        error = QStringLiteral("--feed: %1").arg(QString::fromStdString(why));
        return false;
    }
    options.feed = value;
    return true;
}

// One live feed at a time, and no replay beside it; the table applies --replay and --feed first.
bool parse_xplane(const QString& value, SimOptions& options, QString& error)
{
    // At most one of the two can be set, as parse_feed refuses once a replay is there. An empty
    // feed in this branch therefore means that the replay is the one to name.
    if (!options.replay.isEmpty() || !options.feed.isEmpty()) {
        error = QStringLiteral("--xplane cannot be used with %1: the inputs have one source.")
                    .arg(options.feed.isEmpty() ? QStringLiteral("--replay") : QStringLiteral("--feed"));
        return false;
    }
    XplaneHost host;
    std::string why;
    if (!parse_xplane_host(value.toStdString(), host, why)) {
        error = QStringLiteral("--xplane: %1").arg(QString::fromStdString(why));
        return false;
    }
    // The text is written back from the parsed host, not copied from the value. A bare `--xplane=`
    // stored as typed would leave the field empty, and parse_flightgear_web would take it for an
    // option that was not given.
    options.xplane = QString::fromStdString(xplane_host_text(host));
    return true;
}

// One live feed at a time, and no replay beside it; the table applies the others first.
bool parse_flightgear_web(const QString& value, SimOptions& options, QString& error)
{
    // The earlier sources exclude one another, so one at most is set and the message can name it;
    // --replay is what remains when the other two are empty.
    if (!options.replay.isEmpty() || !options.feed.isEmpty() || !options.xplane.isEmpty()) {
        error = QStringLiteral("--flightgear-web cannot be used with %1: the inputs have one source.")
                    .arg(!options.xplane.isEmpty() ? QStringLiteral("--xplane")
                         : !options.feed.isEmpty() ? QStringLiteral("--feed")
                                                   : QStringLiteral("--replay"));
        return false;
    }
    FlightgearWebHost host;
    std::string why;
    if (!parse_flightgear_web_host(value.toStdString(), host, why)) {
        error = QStringLiteral("--flightgear-web: %1").arg(QString::fromStdString(why));
        return false;
    }
    options.flightgearWeb = QString::fromStdString(flightgear_web_host_text(host));
    return true;
}

bool parse_line(const QString& value, SimOptions& options, QString& error)
{
    std::string reason;
    // The settings are parsed straight into options.line, so there is no separate step that stores
    // them.
    if (parse_line_settings(value.toStdString(), options.line, reason)) {
        return true;
    }
    // Both texts go into one arg() call, which fills the markers in a single pass: a "%2" inside
    // the reason stays as it is.
    error = QStringLiteral("--line: %1, not '%2'.").arg(QString::fromStdString(reason), value);
    return false;
}

}  // namespace

// The table is built on the first call and shared by later ones. The order of its entries matters:
// replay, feed, xplane, flightgear-web. If feed stood before replay, `--feed 5000 --replay a.igc`
// would be accepted with both set, because the replay entry makes no check of its own. A new input
// source needs a check against those above it.
const std::vector<OptionEntry>& option_table()
{
    static const std::vector<OptionEntry> table = {
        {QCommandLineOption(QStringLiteral("script"), QStringLiteral("Work the window from a scenario script."),
                            QStringLiteral("FILE")),
         [](const QString& value, SimOptions& o, QString&) {
             o.script = value;
             return true;
         }},
        {QCommandLineOption(QStringLiteral("unpaced"),
                            QStringLiteral("Run the cycles as fast as they go instead of 20 a second.")),
         [](const QString&, SimOptions& o, QString&) {
             o.unpaced = true;
             return true;
         }},
        {QCommandLineOption(QStringLiteral("zoom"), QStringLiteral("Show the window 1, 1.5, 2 or 3 times as large."),
                            QStringLiteral("FACTOR")),
         parse_zoom},
        {QCommandLineOption(QStringLiteral("speed"),
                            QStringLiteral("Run 1, 2, 5, 10, 30 or 60 times as many cycles a second."),
                            QStringLiteral("N")),
         parse_speed},
        {QCommandLineOption(QStringLiteral("replay"), QStringLiteral("Replay a flight log (IGC or CSV) as the inputs."),
                            QStringLiteral("FILE")),
         [](const QString& value, SimOptions& o, QString&) {
             o.replay = value;
             return true;
         }},
        {QCommandLineOption(QStringLiteral("feed"),
                            QStringLiteral("Take the inputs from a live UDP feed on [ADDRESS:]PORT (127.0.0.1 unless named)."),
                            QStringLiteral("[ADDRESS:]PORT")),
         parse_feed},
        {QCommandLineOption(QStringLiteral("xplane"),
                            QStringLiteral("Take the inputs from X-Plane at [HOST][:PORT] (127.0.0.1:49000 when empty)."),
                            QStringLiteral("[HOST][:PORT]")),
         parse_xplane},
        {QCommandLineOption(QStringLiteral("flightgear-web"),
                            QStringLiteral("Follow FlightGear's own web server (its httpd option) at [HOST][:PORT] "
                                           "(127.0.0.1:5400 when empty)."),
                            QStringLiteral("[HOST][:PORT]")),
         parse_flightgear_web},
        {QCommandLineOption(QStringLiteral("serial"),
                            QStringLiteral("Send the sentences to a serial port, or with 'pty' to a new pseudo-terminal."),
                            QStringLiteral("DEVICE")),
         [](const QString& value, SimOptions& o, QString&) {
             o.serial = value;
             return true;
         }},
        {QCommandLineOption(QStringLiteral("line"),
                            QStringLiteral("Baud rate, data bits, parity, stop bits of the serial line (9600,8N1)."),
                            QStringLiteral("SETTINGS")),
         parse_line},
        {QCommandLineOption(QStringLiteral("no-settings"),
                            QStringLiteral("Start from the default zoom, place, serial line and folders, and save none.")),
         [](const QString&, SimOptions& o, QString&) {
             o.noSettings = true;
             return true;
         }},
    };
    return table;
}

// Fills `options` entry by entry, so after an error it may already hold the values of the options
// applied before the refused one. On success the result goes back as it was constructed.
CommandLineResult parse_command_line(const QStringList& arguments, SimOptions& options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The ZR-50 instrument's firmware in a window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    for (const OptionEntry& entry : option_table()) {
        parser.addOption(entry.option);
    }

    CommandLineResult result;
    // process() would exit with status 1 on a bad option; a bad command line is status 2 here.
    if (!parser.parse(arguments)) {
        result.outcome = CommandLineOutcome::Error;
        result.error = parser.errorText();
        result.usage = parser.helpText();
        return result;
    }
    // Help and version need a line that parses, so an unknown option beside --help is still an
    // error. They come before the values are looked at: `--zoom 9 --help` shows the help. With
    // both given, help wins.
    if (parser.isSet(help)) {
        result.outcome = CommandLineOutcome::Help;
        result.usage = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = CommandLineOutcome::Version;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.outcome = CommandLineOutcome::Error;
        result.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        result.usage = parser.helpText();
        return result;
    }
    for (const OptionEntry& entry : option_table()) {
        // A copy: names() returns a new list, so a reference into it would dangle.
        const QString name = entry.option.names().first();
        if (!parser.isSet(name)) {
            continue;
        }
        // An entry without a value name is a plain switch and gets an empty string. For an option
        // given twice value() returns the last one: `--zoom 9 --zoom 2` applies 2, and the 9 is
        // not checked.
        const QString value = entry.option.valueName().isEmpty() ? QString() : parser.value(name);
        if (!entry.apply(value, options, result.error)) {
            result.outcome = CommandLineOutcome::Error;
            result.usage = parser.helpText();
            return result;
        }
        // Noted only after the value was accepted. The set tells an option typed with its default
        // value from one left out, which the fields of `options` alone cannot.
        options.given.insert(name);
    }
    return result;
}
