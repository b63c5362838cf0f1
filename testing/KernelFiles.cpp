// The kernel files a test can use on this machine, and the system's digest tools.
#include "testing/KernelFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace Testing {

std::vector<KernelFile> ReadableKernelFiles() {
    std::vector<KernelFile> readable;
    for (const KernelFile& file : kernelFiles) {
        if (::access(file.path, R_OK) == 0) {
            readable.push_back(file);
            continue;
        }
        std::cout << "[  SKIPPED ] row " << file.path << ": " << std::strerror(errno) << "\n";
    }
    return readable;
}

std::string ToolDigest(const std::string& tool, const std::string& path) {
    // The shell opens the file, so the tool prints the digest and "-" for its standard input.
    const std::string command = tool + " < '" + path + "' 2>/dev/null";
    FILE* output = ::popen(command.c_str(), "r");
    if (output == nullptr) return "";
    std::string printed;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) != 0;)
        printed.append(buffer, got);
    if (::pclose(output) != 0) return "";
    return printed.substr(0, printed.find(' '));
}

} // namespace Testing
