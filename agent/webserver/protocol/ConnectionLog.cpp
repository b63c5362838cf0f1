// The per-day connection log and its retention pass.
#include "agent/webserver/protocol/ConnectionLog.h"

#include "agent/webserver/config/ServerLogText.h"
#include "agent/webserver/protocol/CGIUtility.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Month.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

Instant s_lastLogFileDeletion = Instant::Jan_1_1904_GMT();

constexpr std::int64_t cDayMicroseconds = 86400000000LL;

std::string PathOf(const FileLocation& location) {
    return std::string(location.LibPath().begin());
}

bool LocalBreakdown(Instant now, std::tm& local) {
    const std::time_t seconds = std::time_t(now.Microseconds() / 1000000);
    return localtime_r(&seconds, &local) != nullptr;
}

DateRecord DateOf(const std::tm& local) {
    return DateRecord(static_cast<unsigned char>(local.tm_mday),
                      static_cast<Month>(local.tm_mon + 1), std::uint32_t(local.tm_year + 1900));
}

std::string DayFileName(unsigned year, unsigned month, unsigned day) {
    char name[32];
    std::snprintf(name, sizeof name, "%04u%02u%02u.log", year, month, day);
    return name;
}

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The date a 12-byte day-file name stands for, when it is one (any case of ".log").
bool DayFileDate(const std::string& name, DateRecord& date) {
    if (name.size() != 12) return false;
    for (std::size_t i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    const unsigned year = unsigned(std::stoul(name.substr(0, 4)));
    const unsigned month = unsigned(std::stoul(name.substr(4, 2)));
    const unsigned day = unsigned(std::stoul(name.substr(6, 2)));
    const std::string expected = DayFileName(year, month, day);
    if (strcasecmp(expected.c_str(), name.c_str()) != 0) return false;
    date = DateRecord(static_cast<unsigned char>(day), static_cast<Month>(month), year);
    return month >= 1 && month <= 12 && date.Valid();
}

struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

std::string LogLine(const std::tm& local, const HTTPMethod& method, const URL& url,
                    const IPAddressUnified& clientAddress) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ",
                  unsigned(local.tm_year + 1900), unsigned(local.tm_mon + 1),
                  unsigned(local.tm_mday), unsigned(local.tm_hour), unsigned(local.tm_min),
                  unsigned(local.tm_sec));
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld%02ld", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    const URL sanitised = CGIUtility::SanitizeURL(url);
    const AutoUString<Local8Bit> localURL = UnixPlatform::ToLocal8Bit(sanitised.UText());
    const ConstData name = method.Name();
    return std::string(stamp) + zone + " -- " + AddressText(clientAddress) + " " +
           std::string(reinterpret_cast<const char*>(name.Start()), name.Size()) + " " +
           std::string(localURL.begin(), localURL.end()) + "\n";
}

// Through the file layer's appending open: a regular file only, never through an untrusted link
// and never waiting on what stands at the name.
void AppendLine(const std::string& path, const std::string& line) {
    const Descriptor file(UnixPlatform::OpenPath(path, UnixPlatform::PathOpen::Appending));
    if (file.fd < 0) return;
    const ssize_t written = ::write(file.fd, line.data(), line.size());
    (void)written;
}

} // namespace

void DeleteOldLogFilesIfNeccessary(const HTTPServerConfiguration& configuration,
                                   const FileLocation& folder, Instant now) {
    if ((now - s_lastLogFileDeletion).Microseconds() <= cDayMicroseconds) return;
    s_lastLogFileDeletion = now;
    if (configuration.connectionLogRetentionDays == 0) return;
    try {
        std::tm local{};
        if (!LocalBreakdown(now, local)) return;
        const DateRecord today = DateOf(local);
        // Each entry is looked at and removed in the folder that was listed, whatever its path
        // names meanwhile.
        const UnixPlatform::OwnedDescriptor listed(UnixPlatform::OpenWalkedFolder(folder));
        for (const std::string& name : UnixPlatform::FolderEntryNames(listed.Get(), folder)) {
            DateRecord date;
            struct stat status {};
            if (!DayFileDate(name, date) ||
                ::fstatat(listed.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(status.st_mode))
                continue;
            const std::int64_t age = today - date;
            if (age > std::int64_t(configuration.connectionLogRetentionDays) || age < 0)
                ::unlinkat(listed.Get(), name.c_str(), 0);
        }
    } catch (...) {
        // The entries not reached wait for the next pass.
    }
}

void LogHTTPConnection(const HTTPServerConfiguration& configuration, const HTTPMethod& method,
                       const URL& url, const IPAddressUnified& clientAddress) {
    LogHTTPConnection(configuration, method, url, clientAddress, Instant::Now());
}

void LogHTTPConnection(const HTTPServerConfiguration& configuration, const HTTPMethod& method,
                       const URL& url, const IPAddressUnified& clientAddress, Instant now) {
    if (configuration.connectionLogFolder.IsNull()) return;
    try {
        const FileLocation& folder = *configuration.connectionLogFolder;
        const std::string folderPath = PathOf(folder);
        if (!IsDirectory(folderPath)) return;
        DeleteOldLogFilesIfNeccessary(configuration, folder, now);
        std::tm local{};
        if (!LocalBreakdown(now, local)) return;
        const std::string line = LogLine(local, method, url, clientAddress);
        AppendLine(folderPath + "/" +
                       DayFileName(unsigned(local.tm_year + 1900), unsigned(local.tm_mon + 1),
                                   unsigned(local.tm_mday)),
                   line);
    } catch (...) {
        // The line is lost; the request is served as usual.
    }
}

namespace ConnectionLog {

Instant LastLogFileDeletion() {
    return s_lastLogFileDeletion;
}

void ResetLastLogFileDeletion() {
    s_lastLogFileDeletion = Instant::Jan_1_1904_GMT();
}

} // namespace ConnectionLog
