// The kernel files a test can use on this machine, and the system's digest tools.
#include "testing/KernelFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace Testing {

namespace {

// One sample of the thread's read accounting, and the bytes that taking it read.
struct ReadSample {
    ReadCounts counts;
    std::uint64_t cost;
};

std::uint64_t FieldOf(const std::string& text, const std::string& name) {
    const std::size_t at = text.find(name + ": ");
    if (at == std::string::npos) return 0;
    return std::stoull(text.substr(at + name.size() + 2));
}

// One read of the accounting file: the counts it shows do not include that read itself.
std::optional<ReadSample> SampleReads() {
    const int descriptor = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (descriptor == -1) return std::nullopt;
    char text[4096];
    const ssize_t got = ::read(descriptor, text, sizeof text - 1);
    ::close(descriptor);
    if (got <= 0) return std::nullopt;
    const std::string shown(text, static_cast<std::size_t>(got));
    if (shown.find("syscr: ") == std::string::npos) return std::nullopt;
    return ReadSample{{FieldOf(shown, "syscr"), FieldOf(shown, "rchar")},
                      static_cast<std::uint64_t>(got)};
}

} // namespace

std::optional<ReadCounts> ReadsOf(const std::function<void()>& action) {
    const std::optional<ReadSample> before = SampleReads();
    if (!before) return std::nullopt;
    action();
    const std::optional<ReadSample> after = SampleReads();
    if (!after) return std::nullopt;
    // The first sample's own read stands between the two.
    return ReadCounts{after->counts.calls - before->counts.calls - 1,
                      after->counts.bytes - before->counts.bytes - before->cost};
}

std::vector<KernelFile> ReadableKernelFiles() {
    std::vector<KernelFile> readable;
    for (const KernelFile& file : kernelFiles) {
        if (::access(file.path, R_OK) == 0) {
            readable.push_back(file);
            continue;
        }
        std::cout << "[  SKIPPED ] row " << file.path << ": " << std::strerror(errno);
        if (file.needs != nullptr)
            std::cout << " (this machine does not mount " << file.needs << ")";
        std::cout << "\n";
    }
    return readable;
}

namespace {

// What `command` prints on its standard output; nullopt when it cannot be run or fails.
std::optional<std::string> Printed(const std::string& command) {
    FILE* output = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (output == nullptr) return std::nullopt;
    std::string printed;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, output)) != 0;)
        printed.append(buffer, got);
    if (::pclose(output) != 0) return std::nullopt;
    return printed;
}

} // namespace

std::string ToolDigest(const std::string& tool, const std::string& path) {
    // The shell opens the file, so the tool prints the digest and "-" for its standard input.
    const std::optional<std::string> printed = Printed(tool + " < '" + path + "'");
    return printed ? printed->substr(0, printed->find(' ')) : std::string();
}

std::optional<std::uint64_t> ToolLineCount(const std::string& path) {
    const std::optional<std::string> printed = Printed("wc -l < '" + path + "'");
    if (!printed || printed->empty()) return std::nullopt;
    return std::stoull(*printed);
}

std::optional<std::string> ToolJSON(const std::string& path) {
    std::optional<std::string> printed = Printed("python3 -m json.tool --compact < '" + path + "'");
    if (printed && !printed->empty() && printed->back() == '\n') printed->pop_back();
    return printed;
}

} // namespace Testing
