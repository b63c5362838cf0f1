// SkipForChildUI: the child-UI throttle and the process-wide list of throttles.
#include "agent/main/loop/SkipForChildUI.h"

#include "agent/control/log/EMsg.h"

#include <algorithm>

namespace {

constexpr std::uint32_t skipMessageLevel = 10;

void WriteSkipDebugLog(std::string_view text, std::uint32_t level) {
    EMsgLog::Log(text, level);
}

SkipForChildUI::DebugWriter skipDebugWriter = WriteSkipDebugLog;
SkipForChildUI::Clock skipClock = Instant::Now;

} // namespace

SkipForChildUI::SkipForChildUI(std::string_view name, std::uint32_t maximumSkips,
                               std::uint32_t maximumMinutes)
    : maximumSkips(maximumSkips), maximumMinutes(maximumMinutes), name(name) {
    m_skippers().push_back(this);
}

SkipForChildUI::~SkipForChildUI() {
    std::vector<SkipForChildUI*>& skippers = m_skippers();
    skippers.erase(std::remove(skippers.begin(), skippers.end(), this), skippers.end());
}

std::vector<SkipForChildUI*>& SkipForChildUI::m_skippers() {
    // Never destroyed: throttles owned by process-wide managers leave the list while the
    // process exits, whichever static object goes first.
    static std::vector<SkipForChildUI*>& skippers = *new std::vector<SkipForChildUI*>;
    return skippers;
}

void SkipForChildUI::Debug(std::string_view before, std::string_view after) const {
    std::string text(before);
    text += name;
    text += after;
    skipDebugWriter(text, skipMessageLevel);
}

bool SkipForChildUI::Skip() {
    // Over the limit, the run stays refused until Reset, even when the clock goes back.
    if (overLimit) return false;
    const Instant now = skipClock();
    if (start == Instant::First() || now < start) start = now;
    const TimeInterval limit = TimeInterval::Minute() * static_cast<std::int64_t>(maximumMinutes);
    if (skipCount < maximumSkips || now - start < limit) {
        if (skipCount++ == 0) Debug("Skipping ", " processing for child UI acceleration.");
        return true;
    }
    Debug("Resuming normal ", " processing (child UI driving too hard).");
    overLimit = true;
    return false;
}

void SkipForChildUI::Reset() {
    if (skipCount == 0) return;
    start = Instant::First();
    skipCount = 0;
    overLimit = false;
    Debug("Resuming normal ", " processing (child UI acceleration ended).");
}

void SkipForChildUI::ResetAll() {
    for (SkipForChildUI* skipper : m_skippers())
        skipper->Reset();
}

void SkipForChildUI::SetDebugWriter(DebugWriter writer) {
    skipDebugWriter = writer != nullptr ? writer : WriteSkipDebugLog;
}

void SkipForChildUI::SetClock(Clock clock) {
    skipClock = clock != nullptr ? clock : Instant::Now;
}
