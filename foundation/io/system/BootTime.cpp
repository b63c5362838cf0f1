// Boot time: the BOOT_TIME entry of utmp when there is one; otherwise the earliest non-zero entry
// time before now, first in utmp, then in utmpx.
#include "foundation/io/system/BootTime.h"

#include <utmp.h>
#include <utmpx.h>

#include <ctime>

namespace {

// Keeps `earliest` as the smallest non-zero time before `now` seen so far.
void TakeEarlier(std::int64_t seconds, std::int64_t now, std::int64_t& earliest) {
    if (seconds != 0 && seconds < now && (earliest == 0 || seconds < earliest)) earliest = seconds;
}

std::int64_t BootEntryOrEarliestUtmp(std::int64_t now) {
    std::int64_t result = 0;
    setutent();
    utmp query{};
    query.ut_type = BOOT_TIME;
    if (const utmp* boot = getutid(&query)) {
        result = boot->ut_tv.tv_sec;
    } else {
        setutent();
        while (const utmp* entry = getutent())
            TakeEarlier(entry->ut_tv.tv_sec, now, result);
    }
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
    const std::int64_t now = std::time(nullptr);
    const std::int64_t result = BootEntryOrEarliestUtmp(now);
    return result != 0 ? result : EarliestUtmpx(now);
}
