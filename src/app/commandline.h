#pragma once

#include <QString>

#include <optional>

// What the program was asked on its command line.
struct CommandLine
{
    // Set when the program ends at once with this status, its output already
    // printed: 0 after --help or --version, 2 after a usage error.
    std::optional<int> exitStatus;
    QString dataFolder; // given with --data-dir; empty when not given
    bool demo = false; // --demo: simulated devices on a demo data folder
};

// Reads the options before any window system is needed, so that --help,
// --version and usage errors work without a display.
CommandLine parseCommandLine(int &argc, char **argv);
