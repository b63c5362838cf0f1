// The boot-time mark of the pending restarts, compared by its first 24 characters.
#include "agent/actions/restarts/UnixPendingRestarts.h"

#include "agent/control/options/OptionsManager.h"
#include "foundation/io/system/BootTime.h"

#include <ctime>

namespace UnixPlatform {

namespace {

constexpr std::size_t cMarkLength = 24;

BootTimeSource& Source() {
    static BootTimeSource source = &BootSecondsSince1970;
    return source;
}

} // namespace

void SetBootTimeSource(BootTimeSource source) {
    Source() = source != nullptr ? source : &BootSecondsSince1970;
}

std::string BootTimeMark(std::int64_t bootSeconds) {
    if (bootSeconds == 0) return {};
    const std::time_t seconds = static_cast<std::time_t>(bootSeconds);
    char text[64] = {};
    if (::ctime_r(&seconds, text) == nullptr) return {};
    // ctime_r writes English names and digits only, so the text is the same in the local
    // encoding and in UTF-8.
    return std::string(text).substr(0, cMarkLength);
}

bool IsAnyRestartPending() {
    const std::string current = BootTimeMark(Source()());
    if (current.empty()) return false;
    const std::string mark = OptionsManager::The().GetBootTime();
    if (mark.empty()) return false;
    return mark.substr(0, cMarkLength) == current;
}

bool GetGlobalRestartPending() {
    return IsAnyRestartPending();
}

void SetGlobalRestartPending() {
    OptionsManager::The().SetBootTime(BootTimeMark(Source()()));
}

void SetRestartPending(std::string_view) {}

void RemovePendingRestartRemnants() {}

} // namespace UnixPlatform
