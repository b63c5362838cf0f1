// The retry-delay reader of action headers.
#include "agent/sites/content/ActionRetryPeriodMaker.h"

#include <string_view>

namespace {

struct RetryUnit {
    std::string_view text;
    std::int64_t seconds;
};

constexpr RetryUnit retryUnits[] = {
    {" day", 86400},  {" days", 86400}, {" hour", 3600}, {" hours", 3600},  {" minute", 60},
    {" minutes", 60}, {" second", 1},   {" seconds", 1}, {" week", 604800}, {" weeks", 604800},
};

} // namespace

void ActionRetryPeriodMaker::Start() {
    length_ = 0;
}

void ActionRetryPeriodMaker::Receive(ConstData bytes) {
    for (std::uint8_t byte : bytes) {
        if (length_ == capacity) return;
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
        buffer_[length_++] = static_cast<char>(byte);
    }
}

void ActionRetryPeriodMaker::ReceiveEnd() {
    std::uint32_t count = 0;
    std::size_t i = 0;
    for (; i < length_ && buffer_[i] >= '0' && buffer_[i] <= '9'; ++i)
        count = count * 10u + static_cast<std::uint32_t>(buffer_[i] - '0');
    const std::string_view rest(buffer_ + i, length_ - i);
    std::int64_t seconds = -1;
    for (const RetryUnit& unit : retryUnits)
        if (unit.text == rest) seconds = unit.seconds;
    const std::int64_t microseconds =
        seconds < 0 ? fallbackSeconds * 1000000 : std::int64_t{count} * seconds * 1000000;
    if (target_ != nullptr) *target_ = TimeInterval(microseconds);
}
