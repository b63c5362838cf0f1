// Reading the accounting file with glibc's utmpx functions. They keep one process-wide cursor and
// file name, so every read holds one lock from naming the file to closing it again.
#include "platform/logins/UnixLoginRecords.h"

#include "platform/root/UnixPlatformRoot.h"

#include <signal.h>
#include <utmpx.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace UnixPlatform {

namespace {

std::mutex accountingMutex;

// Names the file and rewinds it; closes it on every path.
class AccountingFile {
public:
    AccountingFile() : lock_(accountingMutex) {
        path_ = LoginRecordsPath();
        ::utmpxname(path_.c_str());
        ::setutxent();
    }
    ~AccountingFile() { ::endutxent(); }
    AccountingFile(const AccountingFile&) = delete;
    AccountingFile& operator=(const AccountingFile&) = delete;

    const utmpx* Next() { return ::getutxent(); }

private:
    std::lock_guard<std::mutex> lock_;
    std::string path_;
};

template <std::size_t N>
std::string Field(const char (&bytes)[N]) {
    return std::string(bytes, ::strnlen(bytes, N));
}

LoginRecord RecordOf(const utmpx& entry) {
    LoginRecord record;
    record.user = Field(entry.ut_user);
    record.id = Field(entry.ut_id);
    record.line = Field(entry.ut_line);
    record.host = Field(entry.ut_host);
    record.pid = entry.ut_pid;
    record.type = entry.ut_type;
    record.time = entry.ut_tv.tv_sec;
    return record;
}

} // namespace

std::string LoginRecordsPath() {
    return PlatformPath(_PATH_UTMPX);
}

std::vector<LoginRecord> ReadLoginRecords() {
    std::vector<LoginRecord> records;
    AccountingFile file;
    while (const utmpx* entry = file.Next())
        records.push_back(RecordOf(*entry));
    return records;
}

std::optional<LoginRecord> ReadRunLevelRecord() {
    AccountingFile file;
    while (const utmpx* entry = file.Next()) {
        if (entry->ut_type != runLevelRecord) continue;
        LoginRecord record = RecordOf(*entry);
        constexpr char prefix[] = "run-level ";
        // Keep the whole line, NULs included, so that "run-level " and a NUL is told apart.
        const std::string line(entry->ut_line, sizeof entry->ut_line);
        if (line.compare(0, sizeof prefix - 1, prefix) == 0)
            record.line = line.substr(0, sizeof prefix);
        else
            record.line = std::string(prefix) + static_cast<char>(entry->ut_pid & 0xff);
        return record;
    }
    return std::nullopt;
}

bool LoginProcessExists(std::int32_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::string XSocketFolder() {
    return PlatformPath("/tmp/.X11-unix");
}

} // namespace UnixPlatform
