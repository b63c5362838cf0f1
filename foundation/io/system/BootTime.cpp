// Boot time: the BOOT_TIME entry of utmp when there is one; else the kernel's own record ("btime"
// in the process file system's "stat" file), which holds 64-bit seconds; otherwise the earliest
// non-zero entry time before now, first in utmp, then in utmpx. Every source is kept in 64 bits.
#include "foundation/io/system/BootTime.h"

#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/io/system/UnixProcFileSystem.h"

#include <utmp.h>
#include <utmpx.h>

#include <ctime>
#include <limits>
#include <string>

namespace {

// The seconds of the "btime" line of the kernel's statistics; 0 when it is missing or is not a
// positive decimal number that fits.
std::int64_t KernelBootSeconds() {
    CloseOnExecInputFile stat(UnixPlatform::ProcFileSystemRoot() + "/stat");
    std::string line;
    while (std::getline(stat, line)) {
        if (!line.starts_with("btime ")) continue;
        const std::string digits = line.substr(6);
        if (digits.empty()) return 0;
        std::int64_t seconds = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return 0;
            if (seconds > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return 0;
            seconds = seconds * 10 + (c - '0');
        }
        return seconds;
    }
    return 0;
}

// Keeps `earliest` as the smallest non-zero time before `now` seen so far.
void TakeEarlier(std::int64_t seconds, std::int64_t now, std::int64_t& earliest) {
    if (seconds != 0 && seconds < now && (earliest == 0 || seconds < earliest)) earliest = seconds;
}

// The time of the BOOT_TIME entry of utmp; 0 when there is none.
std::int64_t BootEntry() {
    std::int64_t result = 0;
    setutent();
    utmp query{};
    query.ut_type = BOOT_TIME;
    if (const utmp* boot = getutid(&query)) result = boot->ut_tv.tv_sec;
    endutent();
    return result;
}

std::int64_t EarliestUtmp(std::int64_t now) {
    std::int64_t result = 0;
    setutent();
    while (const utmp* entry = getutent())
        TakeEarlier(entry->ut_tv.tv_sec, now, result);
    endutent();
    return result;
}

std::int64_t EarliestUtmpx(std::int64_t now) {
    std::int64_t result = 0;
    setutxent();
    while (const utmpx* entry = getutxent())
        TakeEarlier(entry->ut_tv.tv_sec, now, result);
    endutxent();
    return result;
}

} // namespace

std::int64_t BootSecondsSince1970() {
    if (const std::int64_t boot = BootEntry(); boot != 0) return boot;
    if (const std::int64_t kernel = KernelBootSeconds(); kernel > 0) return kernel;
    const std::int64_t now = std::time(nullptr);
    const std::int64_t result = EarliestUtmp(now);
    return result != 0 ? result : EarliestUtmpx(now);
}
