// Helpers of the user-interface program's tests: actions made in one line, a clock the test moves.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "ui/clientui/UIClock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ClientUITesting {

// 2023-11-14 22:13:20 UTC, a whole second.
inline constexpr Instant cStart(1'700'000'000'000'000);

inline constexpr TimeInterval Seconds(std::int64_t count) {
    return TimeInterval::Second() * count;
}
inline constexpr TimeInterval Minutes(std::int64_t count) {
    return TimeInterval::Minute() * count;
}

// A clock that stands still until the test moves it; copies share the time.
class TestClock {
public:
    TestClock() : at_(std::make_shared<Instant>(cStart)) {}
    Instant Now() const { return *at_; }
    void Set(Instant at) { *at_ = at; }
    void Advance(TimeInterval by) { *at_ += by; }
    UIClock Clock() const {
        return [at = at_] { return *at; };
    }

private:
    std::shared_ptr<Instant> at_;
};

// What an action request sets, with the test's defaults: cancellable, nothing else.
struct ActionFields {
    std::uint64_t id = 1;
    std::string title = "T1";
    std::string description = "D1";
    NullOr<Instant> deadline = {};
    bool forceRun = false;
    bool restart = false;
    bool shutdown = false;
    bool requestSave = false;
    bool cancellable = true;
    NullOr<std::string> preActionMessage = {};
    NullOr<std::string> preview = {};
};

inline ActionRequest MakeAction(const ActionFields& fields) {
    ActionRequest action;
    action.id = fields.id;
    action.title = EncodingCast<UStringRef<UTF8>>(fields.title);
    action.shortDescription = EncodingCast<UStringRef<UTF8>>(fields.description);
    if (fields.deadline) action.deadline = TimeObject(*fields.deadline, TimeZone());
    action.forceRun = fields.forceRun;
    action.restart = fields.restart;
    action.shutdown = fields.shutdown;
    action.requestSave = fields.requestSave;
    action.cancellable = fields.cancellable;
    if (fields.preActionMessage)
        action.preActionMessage = UIText(EncodingCast<UStringRef<UTF8>>(*fields.preActionMessage));
    if (fields.preview) action.preview = UIText(EncodingCast<UStringRef<UTF8>>(*fields.preview));
    return action;
}

// The two locales every text path runs under: a service's (no LANG) and a UTF-8 one.
inline constexpr const char* cTextLocales[] = {"C", "C.UTF-8"};

template <class Text>
std::string Str(const Text& text) {
    return EncodingCast<std::string>(UStringRef<UTF8>(text.Ref()));
}

} // namespace ClientUITesting
