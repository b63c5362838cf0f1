// Reading Linux process files. /proc/<pid>/stat is one line, "pid (comm) state ppid ...", where
// comm may itself hold spaces and parentheses, so it runs from the first "(" to the last ")".
// /proc/<pid>/status holds "Key:<TAB>value" lines; "Uid:" lists the real, effective, saved and
// file-system user ids. cmdline and environ hold NUL-terminated strings one after another.
// Process files report a size of 0, so they are read until end of file.
#include "foundation/io/system/UnixProcFileSystem.h"

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace UnixPlatform {

namespace {

// No stat or status file of a real process comes near this size.
constexpr std::size_t kLargestProcessFile = 64 * 1024;

std::mutex rootMutex;
std::string& Root() {
    static std::string root = "/proc";
    return root;
}

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), openError_(fd_ < 0 ? errno : 0) {}
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool IsOpen() const { return fd_ >= 0; }
    int OpenError() const { return openError_; }

    // Reads at most `size` bytes into `into`, repeating interrupted reads; -1 on failure.
    ssize_t ReadSome(char* into, std::size_t size) const {
        for (;;) {
            const ssize_t got = ::read(fd_, into, size);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

    // The whole file, or nothing when it cannot be opened or read or exceeds `limit` bytes.
    std::optional<std::string> ReadAll(std::size_t limit) const {
        if (fd_ < 0) return std::nullopt;
        std::string content(limit + 1, '\0');
        std::size_t filled = 0;
        while (filled < content.size()) {
            const ssize_t got = ::read(fd_, content.data() + filled, content.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return std::nullopt;
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        if (filled > limit) return std::nullopt;
        content.resize(filled);
        return content;
    }

private:
    int fd_;
    int openError_;
};

std::optional<std::string> ReadProcessFile(std::uint32_t pid, const char* entry) {
    return ReadOnlyFile(ProcessFilePath(pid, entry)).ReadAll(kLargestProcessFile);
}

// A process file read whole for the status record: the failure to open it, or a read error.
ProcessFileStatus ReadForRecord(std::uint32_t pid, const char* entry, std::string& content) {
    const ReadOnlyFile file(ProcessFilePath(pid, entry));
    if (!file.IsOpen()) return OpenFailure(file.OpenError());
    std::optional<std::string> all = file.ReadAll(kLargestProcessFile);
    if (!all) return ProcessFileStatus::readError;
    content = std::move(*all);
    return ProcessFileStatus::ok;
}

// Splits a stream of NUL-terminated strings under a count and a character limit.
class StringCollector {
public:
    StringCollector(ProcessStrings& out, std::uint32_t countLimit, std::uint32_t characterLimit)
        : out_(out), countLimit_(countLimit), characterLimit_(characterLimit) {}

    // Takes the next bytes; false once no more strings are wanted.
    bool Take(std::string_view bytes) {
        for (char c : bytes) {
            if (!open_) {
                if (out_.strings.size() >= countLimit_) return false;
                out_.strings.emplace_back();
                open_ = true;
            }
            if (c == '\0') {
                open_ = false;
                continue;
            }
            if (characterLimit_ != UINT32_MAX && characters_ == characterLimit_) {
                out_.truncated = true;
                return false;
            }
            out_.strings.back() += c;
            ++characters_;
        }
        return true;
    }

private:
    ProcessStrings& out_;
    std::uint32_t countLimit_;
    std::uint32_t characterLimit_;
    std::uint32_t characters_ = 0;
    bool open_ = false;
};

template <class T>
bool ReadDecimal(std::string_view digits, T& out) {
    return TryReadAsciiDecimalNumeral(ConstData(digits), out) == ReadNumeralResult::Success;
}

// The next field of `text` from `at` on, ended by a space, a tab or a line end; `at` moves behind
// it and its separators.
std::string_view NextField(std::string_view text, std::size_t& at) {
    constexpr std::string_view separators = " \t\n";
    const std::size_t start = text.find_first_not_of(separators, at);
    if (start == std::string_view::npos) {
        at = text.size();
        return {};
    }
    const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    at = end;
    return text.substr(start, end - start);
}

} // namespace

// Command name and parent id from the stat line.
bool ParseProcessStat(std::string_view stat, ProcessStatusRecord& record) {
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return false;
    long long pid = 0;
    std::size_t at = 0;
    if (!ReadDecimal(NextField(stat.substr(0, open), at), pid)) return false;
    const std::string_view name = stat.substr(open + 1, close - open - 1);
    record.name = std::string(name.substr(0, name.find('\0')));
    const std::string_view rest = stat.substr(close + 1);
    at = 0;
    const std::string_view state = NextField(rest, at);
    if (state.size() != 1 || !ReadDecimal(NextField(rest, at), record.parent)) return false;
    record.state = state[0];
    // The process group and the session follow; a line cut before them is still read.
    long long group = 0;
    long long session = 0;
    if (ReadDecimal(NextField(rest, at), group) && ReadDecimal(NextField(rest, at), session))
        record.session = session;
    return true;
}

// Real and effective user ids from the status file's "Uid:" line.
bool ParseProcessStatus(std::string_view status, ProcessStatusRecord& record) {
    constexpr std::string_view key = "Uid:";
    std::size_t line = 0;
    while (line < status.size() && status.substr(line, key.size()) != key) {
        const std::size_t end = status.find('\n', line);
        if (end == std::string_view::npos) return false;
        line = end + 1;
    }
    if (line >= status.size()) return false;
    const std::string_view ids = status.substr(line + key.size(), status.find('\n', line) - line);
    std::size_t at = 0;
    std::uint32_t user = 0;
    std::uint32_t effectiveUser = 0;
    if (!ReadDecimal(NextField(ids, at), user) || !ReadDecimal(NextField(ids, at), effectiveUser))
        return false;
    record.user = user;
    record.effectiveUser = effectiveUser;
    return true;
}

std::string ProcFileSystemRoot() {
    const std::lock_guard<std::mutex> lock(rootMutex);
    return Root();
}

void SetProcFileSystemRoot(const std::string& root) {
    const std::lock_guard<std::mutex> lock(rootMutex);
    Root() = root;
}

std::optional<ProcessStatusRecord> ReadProcessStatus(std::uint32_t pid) {
    const std::optional<std::string> stat = ReadProcessFile(pid, "stat");
    if (!stat) return std::nullopt;
    const std::optional<std::string> status = ReadProcessFile(pid, "status");
    if (!status) return std::nullopt;
    ProcessStatusRecord record;
    if (!ParseProcessStat(*stat, record) || !ParseProcessStatus(*status, record))
        return std::nullopt;
    return record;
}

std::string ProcessFilePath(std::uint32_t pid, const char* entry) {
    return ProcFileSystemRoot() + "/" + std::to_string(pid) + "/" + entry;
}

ProcessFileStatus OpenFailure(int error) {
    if (error == ENOMEM) throw std::bad_alloc();
    if (error == EACCES || error == EPERM) return ProcessFileStatus::notPermitted;
    return ProcessFileStatus::noSuchProcess;
}

ProcessFileStatus ReadProcessInfo(std::uint32_t pid, psinfo& out) {
    std::string stat;
    std::string status;
    ProcessFileStatus result = ReadForRecord(pid, "stat", stat);
    if (result == ProcessFileStatus::ok) result = ReadForRecord(pid, "status", status);
    if (result != ProcessFileStatus::ok) return result;
    ProcessStatusRecord record;
    if (!ParseProcessStat(stat, record) || !ParseProcessStatus(status, record) ||
        record.parent < INT32_MIN || record.parent > INT32_MAX)
        return ProcessFileStatus::readError;
    // The argument text: the first 80 bytes are enough, the count needs the whole file.
    const ProcessStrings arguments = ReadProcessStrings(pid, "cmdline", UINT32_MAX, UINT32_MAX);
    if (arguments.status != ProcessFileStatus::ok) return arguments.status;
    psinfo record32;
    record32.pr_ppid = static_cast<std::int32_t>(record.parent);
    if (record.session >= 0 && record.session <= INT32_MAX)
        record32.pr_sid = static_cast<std::int32_t>(record.session);
    record32.pr_uid = static_cast<std::uint32_t>(record.user);
    record32.pr_euid = static_cast<std::uint32_t>(record.effectiveUser);
    std::memcpy(record32.pr_fname, record.name.data(),
                std::min(record.name.size(), sizeof record32.pr_fname - 1));
    std::size_t at = 0;
    for (const std::string& argument : arguments.strings) {
        if (at != 0 && at < sizeof record32.pr_psargs) record32.pr_psargs[at++] = ' ';
        const std::size_t n = std::min(argument.size(), sizeof record32.pr_psargs - at);
        std::memcpy(record32.pr_psargs + at, argument.data(), n);
        at += n;
    }
    record32.pr_argc =
        static_cast<std::int32_t>(std::min<std::size_t>(arguments.strings.size(), INT32_MAX));
    out = record32;
    return ProcessFileStatus::ok;
}

ProcessStrings ReadProcessStrings(std::uint32_t pid, const char* entry, std::uint32_t countLimit,
                                  std::uint32_t characterLimit) {
    ProcessStrings out;
    const ReadOnlyFile file(ProcessFilePath(pid, entry));
    if (!file.IsOpen()) {
        out.status = OpenFailure(file.OpenError());
        return out;
    }
    StringCollector collector(out, countLimit, characterLimit);
    std::vector<char> block(64 * 1024);
    for (;;) {
        const ssize_t got = file.ReadSome(block.data(), block.size());
        if (got < 0) {
            out = ProcessStrings();
            out.status = ProcessFileStatus::readError;
            return out;
        }
        if (got == 0 || !collector.Take(std::string_view(block.data(), std::size_t(got)))) break;
    }
    return out;
}

std::optional<std::string> ReadExecutableLink(std::uint32_t pid, std::size_t limit) {
    const std::string link = ProcessFilePath(pid, "exe");
    struct stat target {};
    if (::stat(link.c_str(), &target) != 0) return std::nullopt;
    // One byte more than allowed, to tell a link of exactly `limit` bytes from a longer one.
    std::vector<char> buffer(limit + 1);
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<std::size_t>(length) >= limit) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace UnixPlatform
