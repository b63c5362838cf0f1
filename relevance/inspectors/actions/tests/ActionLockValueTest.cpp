// The lock setting's value texts: the two words in any case, dated locks of every date (the
// first instant of 1970, the instant that the words' old in-memory forms took, among them) and
// whether each holds before, at and after its end; a text that is no time fails as the parser
// fails.
#include "relevance/inspectors/actions/ActionLockValue.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/timeparse/TimeTextErrors.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = ActionLockValue::Kind;

constexpr std::int64_t cHour = 3600LL * 1000000;
const Instant cNow(1709632800000000LL); // 2024-03-05 10:00:00 UTC

TEST(ActionLockValue, WordsAndDates) {
    const struct {
        const char* text;
        Kind kind;
        Instant end;
        bool holdsNow;
    } cases[] = {
        {"true", Kind::indefinite, Instant(), true},
        {"TRUE", Kind::indefinite, Instant(), true},
        {"false", Kind::unlocked, Instant(), false},
        {"False", Kind::unlocked, Instant(), false},
        {"Tue, 05 Mar 2024 09:00:00 +0000", Kind::dated, Instant(cNow.Microseconds() - cHour),
         false},
        {"Tue, 05 Mar 2024 11:00:00 +0000", Kind::dated, Instant(cNow.Microseconds() + cHour),
         true},
        {"Thu, 01 Jan 1970 00:00:00 +0000", Kind::dated, Instant(0), false},
        {"Thu, 01 Jan 1970 01:00:00 +0100", Kind::dated, Instant(0), false},
        {"Wed, 31 Dec 1969 23:59:59 +0000", Kind::dated, Instant(-1000000), false},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.text);
            const ActionLockValue value = ReadActionLockValue(StdToUTF8Ref(c.text));
            EXPECT_EQ(value.kind, c.kind);
            EXPECT_EQ(value.end, c.end);
            EXPECT_EQ(value.HoldsAt(cNow), c.holdsNow);
        }
    }
}

TEST(ActionLockValue, ADatedLockHoldsUntilItsEndOnly) {
    const ActionLockValue epoch{Kind::dated, Instant(0)};
    EXPECT_TRUE(epoch.HoldsAt(Instant(-1)));
    EXPECT_FALSE(epoch.HoldsAt(Instant(0))) << "it ends at its end";
    EXPECT_FALSE(epoch.HoldsAt(cNow));
    const ActionLockValue indefinite{Kind::indefinite, Instant()};
    const ActionLockValue unlocked{Kind::unlocked, Instant()};
    for (const Instant at : {Instant::First(), Instant(0), Instant(1), cNow}) {
        EXPECT_TRUE(indefinite.HoldsAt(at));
        EXPECT_FALSE(unlocked.HoldsAt(at));
    }
}

TEST(ActionLockValue, AValueThatIsNoTimeFails) {
    for (const char* text : {"", "yes", "truee", "not a time"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReadActionLockValue(StdToUTF8Ref(text)), DebuggableException);
    }
}

} // namespace
