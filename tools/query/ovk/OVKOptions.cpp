// Reading ovk's command line.
#include "tools/query/ovk/OVKOptions.h"

#include <string_view>

OVKOptions ReadOVKOptions(int argc, const char* const* argv) {
    OVKOptions options;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "-help") {
            options.help = true;
            break;
        }
        if (argument == "-t") {
            options.timing = true;
        } else if (argument == "-showtypes") {
            options.showTypes = true;
        } else if (argument == "-qc") {
            options.coprocess = true;
        } else if (argument == "-o") {
            if (index + 1 == argc) {
                options.usageError = true;
                break;
            }
            options.outputFile = argv[++index];
        } else {
            options.inputFiles.emplace_back(argument);
        }
    }
    return options;
}

void WriteOVKUsage(std::FILE* out) {
    std::fputs("   ovk [-t] [-showtypes] [-o output-file name] [zero or more input-file names]\n"
               "        -t displays execution time in non-interactive mode\n"
               "        -showtypes shows the result type of each query on a line prefixed by "
               "\"I:\"\n"
               "        -help prints this message.\n",
               out);
}

LinuxOVK MakeLinuxOVK(const OVKOptions& options) {
    return LinuxOVK(options.inputFiles, options.showTypes, options.timing, options.outputFile);
}
