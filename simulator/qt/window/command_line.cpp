/*
 * Turns the program's argument list into settings and an outcome: run, help, version or error. One
 * table pairs each option with the function that checks its value and stores it; the parser, the
 * help text and the error wording are all built from that table. Qt first splits the arguments,
 * then help, version and stray arguments are dealt with, and only after that are the values
 * applied, in table order. The first value refused ends the work with its message and the usage
 * text.
 */
#include "window/command_line.h"

#include <QCommandLineParser>

#include "window/firmware_driver.h"
#include "window/pcmain.h"

namespace {

// The setting is written only once the text has read as a number and isZoom accepts it, so a
// refused value leaves the earlier zoom in place.
bool parse_zoom(const QString& value, SimOptions& options, QString& error)
{
    bool ok = false;
    const double zoom = value.toDouble(&ok);
    if (ok && TForm1::isZoom(zoom)) {
        options.zoom = zoom;
        return true;
    }
    error = QStringLiteral("--zoom '%1': expected 1, 1.5, 2 or 3").arg(value);
    return false;
}

// Whole numbers only: "2.5" fails in toInt, and a number such as 3 reads well but is left to
// isSpeed to refuse.
bool parse_speed(const QString& value, SimOptions& options, QString& error)
{
    bool ok = false;
    const int speed = value.toInt(&ok);
    if (ok && FirmwareDriver::isSpeed(speed)) {
        options.speed = speed;
        return true;
    }
    error = QStringLiteral("--speed '%1': expected 1, 2, 5, 10, 30 or 60").arg(value);
    return false;
}

// One source at a time, whichever two are given; an address is checked now, so a bad one is a
// bad command line.
bool parse_source(SourceKind kind, const QString& value, SimOptions& options, QString& error)
{
    // The kind being added comes first, then the one already accepted, if there is one. As
    // options.source is set only at the end of a successful call, a refused source never counts
    // against a later one.
    std::vector<SourceKind> given{kind};
    if (options.source) {
        given.push_back(*options.source);
    }
    const std::string refused = one_source_refusal(given);
    if (!refused.empty()) {
        error = QString::fromStdString(refused);
        return false;
    }
    const SourceKindRow& row = source_kind_row(kind);
    QString text = value;
    // A row without an address_of function has nothing to check here, and its text is kept as
    // typed. With one, the text stored is the address that function wrote, not what the user
    // typed.
    if (row.address_of != nullptr) {
        std::string address;
        std::string line;
        std::string why;
        if (!row.address_of(value.toStdString(), address, line, why)) {
            error = QStringLiteral("--%1: %2").arg(QString::fromLatin1(row.option), QString::fromStdString(why));
            return false;
        }
        text = QString::fromStdString(address);
    }
    options.source = kind;
    options.sourceText = text;
    return true;
}

// The source options, from their rows, with the one-source rule in their help.
void add_source_options(std::vector<OptionEntry>& table)
{
    // Gathered in a pass of its own because each option's help is made from the full list of
    // kinds, which must be complete before the first entry is added. A kind whose option name is
    // empty gets no command line option.
    std::vector<SourceKind> kinds;
    for (const SourceKindRow& row : source_kinds()) {
        if (*row.option != '\0') {
            kinds.push_back(row.kind);
        }
    }
    for (const SourceKind kind : kinds) {
        const SourceKindRow& row = source_kind_row(kind);
        table.push_back({QCommandLineOption(QString::fromLatin1(row.option),
                                            QString::fromStdString(source_option_help(kind, kinds)),
                                            QString::fromLatin1(row.value_name)),
                         [kind](const QString& value, SimOptions& o, QString& error) {
                             // The kind is captured by value: this function lives on in the table
                             // long after the loop variable is gone.
                             return parse_source(kind, value, o, error);
                         }});
    }
}

bool parse_line(const QString& value, SimOptions& options, QString& error)
{
    std::string reason;
    if (parse_line_settings(value.toStdString(), options.line, reason)) {
        return true;
    }
    error = QStringLiteral("--line '%1': %2").arg(value, QString::fromStdString(reason));
    return false;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold references to its
// entries. The order of the rows matters twice: the help lists the options in it, and
// parse_command_line applies them in it, whatever order the user typed.
const std::vector<OptionEntry>& option_table()
{
    // The placeholders and wording of the options both programs share are zr50-run's, word for word.
    static const std::vector<OptionEntry> table = [] {
        std::vector<OptionEntry> rows = {
            {QCommandLineOption(
                 QStringLiteral("script"),
                 QStringLiteral("Works the window from a scenario script; the program ends when it does."),
                 QStringLiteral("FILE")),
             [](const QString& value, SimOptions& o, QString&) {
                 o.script = value;
                 return true;
             }},
            {QCommandLineOption(QStringLiteral("unpaced"),
                                QStringLiteral("Runs the cycles as fast as they go instead of 20 a second.")),
             [](const QString&, SimOptions& o, QString&) {
                 o.unpaced = true;
                 return true;
             }},
            {QCommandLineOption(QStringLiteral("zoom"),
                                QStringLiteral("Shows the window 1, 1.5, 2 or 3 times as large."),
                                QStringLiteral("FACTOR")),
             parse_zoom},
            {QCommandLineOption(QStringLiteral("speed"),
                                QStringLiteral("Runs 1, 2, 5, 10, 30 or 60 times as many cycles a second."),
                                QStringLiteral("N")),
             parse_speed},
        };
        add_source_options(rows);
        const std::vector<OptionEntry> after = {
            {QCommandLineOption(
                 QStringLiteral("serial"),
                 QStringLiteral("Sends each cycle's sentence to the serial port DEVICE, or to a new "
                                "pseudo-terminal with pty (its path goes to standard error as 'serial line: "
                                "PATH')."),
                 QStringLiteral("DEVICE|pty")),
             [](const QString& value, SimOptions& o, QString&) {
                 // Device path or the word pty, it is stored as plain text; nothing is opened
                 // while the command line is read.
                 o.serial = value;
                 return true;
             }},
            {QCommandLineOption(QStringLiteral("line"),
                                QStringLiteral("Baud rate, data bits, parity and stop bits of --serial "
                                               "(default: 9600,8N1)."),
                                QStringLiteral("BAUD,DPS")),
             parse_line},
            {QCommandLineOption(
                 QStringLiteral("no-settings"),
                 QStringLiteral("Neither reads nor writes the settings file: starts from the defaults, the "
                                "instrument as at its first run, and saves nothing.")),
             [](const QString&, SimOptions& o, QString&) {
                 o.noSettings = true;
                 return true;
             }},
        };
        rows.insert(rows.end(), after.begin(), after.end());
        return rows;
    }();
    return table;
}

namespace {

// Qt's own parse errors in zr50-run's words: an unknown option, a missing value, a value given
// to a switch. Anything else keeps Qt's text.
QString parse_error(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        // Qt reads a single dash as a run of one-letter options, so "-zoom" is reported as "-z",
        // its first unknown letter. Longer names can only have come with two dashes.
        const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        return QStringLiteral("unknown option '%1%2'").arg(dashes, name);
    }
    // Starts at 1 because the first argument is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QStringLiteral("--")) {
            break;
        }
        if (!arg.startsWith(QStringLiteral("--"))) {
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // For "--zoom=2" the equals sign is at 6, so 4 characters from position 2 give "zoom".
        // Without one, the length -1 takes the rest of the argument.
        const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
        for (const OptionEntry& entry : option_table()) {
            if (entry.option.names().first() != name) {
                continue;
            }
            const QString value_name = entry.option.valueName();
            if (value_name.isEmpty() && equals >= 0) {
                return QStringLiteral("option '--%1' takes no value").arg(name);
            }
            // A value can be missing only at the very end: anywhere else Qt takes the next
            // argument as the value, even one that begins with dashes.
            if (!value_name.isEmpty() && equals < 0 && i + 1 == arguments.size()) {
                return QStringLiteral("option '--%1' is missing its value %2").arg(name, value_name);
            }
        }
    }
    // Reached, for example, by "--help=1": the help and version options are added by Qt and have
    // no row in the table.
    return parser.errorText();
}

}  // namespace

CommandLineResult parse_command_line(const QStringList& arguments, SimOptions& options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the instrument's firmware in a window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    for (const OptionEntry& entry : option_table()) {
        parser.addOption(entry.option);
    }

    CommandLineResult result;
    // process() would exit with status 1 on a bad option; a bad command line is status 2 here.
    if (!parser.parse(arguments)) {
        result.outcome = CommandLineOutcome::Error;
        result.error = parse_error(parser, arguments);
        result.usage = parser.helpText();
        return result;
    }
    // Asked before any value is checked, so "--help --zoom 9" still prints the help. An unknown
    // option beside it is an error all the same, since parsing has already failed above.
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
        result.error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        result.usage = parser.helpText();
        return result;
    }
    // An option given twice is applied once, with its last value, so a repeated source option does
    // not clash with itself.
    for (const OptionEntry& entry : option_table()) {
        // A copy: names() returns a new list, so a reference into it would dangle.
        const QString name = entry.option.names().first();
        if (!parser.isSet(name)) {
            continue;
        }
        const QString value = entry.option.valueName().isEmpty() ? QString() : parser.value(name);
        // Rows applied before a refusal have already changed the options, so after an Error
        // outcome they may be partly filled in.
        if (!entry.apply(value, options, result.error)) {
            result.outcome = CommandLineOutcome::Error;
            result.usage = parser.helpText();
            return result;
        }
        // Recorded only after the value was accepted, which lets a setting the user typed be told
        // from a default of the same value.
        options.given.insert(name);
    }
    return result;
}
