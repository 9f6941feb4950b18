#pragma once

#include <optional>

// The command-line side of the program: --help, --version and --batch runs. Returns the exit code, or nullopt
// when the command line asks for the window. Creates the QApplication itself, and only for a batch run, so that
// --help and --version never start the browser engine.
std::optional<int> RunBatchCommandLine(int argc, char* argv[]);
