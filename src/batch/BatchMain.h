#pragma once

#include <QString>

#include <optional>

// What the command line starts.
struct CommandLineStart
{
    std::optional<int> exitCode; // the command line was handled (--help, --version, a batch run, an error)
    QString windowAddress;       // otherwise the window starts, and opens this address when it is given
};

// The command-line side of the program: --help, --version, --batch runs and the errors of a command line that is
// neither the window's nor a valid one, or that starts the window where there is no display. Creates the QApplication itself, and only for a batch run, so that --help,
// --version and a mistyped option never start the browser engine or need a display.
CommandLineStart RunCommandLine(int argc, char* argv[]);
