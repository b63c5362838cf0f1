// OVKOptions: ovk's command line, read into its options and input files. Options are matched
// exactly (ASCII, whole argument, with case) and may stand anywhere among the input files:
//
//   -t            a "T: " line after every question of a file
//   -showtypes    an "I: " line with the result type after every question
//   -o <file>     answers go to <file>; a later -o replaces an earlier one. As the last
//                 argument "-o" is a usage error.
//   -qc           co-process mode (input and output files are ignored)
//   -help         the usage text; reading stops there
//
// Every other argument names an input file, evaluated in command-line order.
#pragma once

#include "tools/query/ovk/LinuxOVK.h"

#include <cstdio>
#include <string>
#include <vector>

struct OVKOptions {
    // In the local 8-bit encoding, as given on the command line.
    std::vector<std::string> inputFiles;
    std::string outputFile; // empty: standard output
    bool timing = false;
    bool showTypes = false;
    bool coprocess = false;
    // "-help" was found; the arguments after it were not read.
    bool help = false;
    // "-o" was the last argument, without its file name.
    bool usageError = false;
};

// Reads argv[1] .. argv[argc - 1].
OVKOptions ReadOVKOptions(int argc, const char* const* argv);

// Writes the four lines of the usage text to `out`.
void WriteOVKUsage(std::FILE* out);

// The drivers' object, with the file names as the command line gave them: files are opened by
// the bytes of their names, which need not be text the locale can decode.
LinuxOVK MakeLinuxOVK(const OVKOptions& options);
