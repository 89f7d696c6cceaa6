// zr50-sim's command line: one table of options, each with what it sets. A new option is one
// more row in option_table() (command_line.cpp) and, where it needs one, a field in SimOptions;
// the input sources' options come from the core's table of kinds.
#pragma once

#include <QCommandLineOption>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "core/inputs/source_kind.h"
#include "core/instrument/serial_line.h"

struct SimOptions {
    QString script;        // --script FILE
    bool unpaced = false;  // --unpaced
    double zoom = 1.0;     // --zoom FACTOR
    int speed = 1;         // --speed N
    // The input source's option (--replay FILE, --feed [ADDRESS:]PORT, ...: one a kind of the
    // core's table) and its value: a path as given, an address checked and written as its kind
    // writes it (127.0.0.1:49000).
    std::optional<SourceKind> source;
    QString sourceText;
    QString serial;           // --serial DEVICE|pty
    LineSettings line;        // --line 9600,8N1
    bool noSettings = false;  // --no-settings: start from the defaults and save nothing
    QSet<QString> given;      // the options on the command line, by name: they win over the settings
};

struct OptionEntry {
    QCommandLineOption option;
    // Takes the option's value (empty for a flag) into `options`; false with `error` on a bad one.
    std::function<bool(const QString& value, SimOptions& options, QString& error)> apply;
};

const std::vector<OptionEntry>& option_table();

enum class CommandLineOutcome { Run, Help, Version, Error };

struct CommandLineResult {
    CommandLineOutcome outcome = CommandLineOutcome::Run;
    QString error;  // one line, without the program's name, for Error
    QString usage;  // the help text, for Help and Error
};

// `arguments` as main() gets them, the program first. Needs a Q(Core)Application for the
// program's name and version in the help and version texts.
CommandLineResult parse_command_line(const QStringList& arguments, SimOptions& options);
