// The interval grammar. The days come before their optional clock time, and each production
// that a longer one extends is attached after it, so that "1 day" waits for a comma and "1 day"
// alone is complete at the end of the text.
#include "foundation/text/timeparse/IntervalLanguage.h"

#include "foundation/text/grammar/ProductionOf.h"

#include <cstdint>

namespace {

using L = IntervalLanguage;
using R = IntervalRPNSemantics;
template <std::uint16_t K>
using P = ProductionOf<L, R, K>;

struct BuiltGrammar {
    BuiltGrammar() {
        makeDays.AttachTo(grammar);
        makeHMS.AttachTo(grammar);
        addHMS.AttachTo(grammar);
        noHMS.AttachTo(grammar);
        noDays.AttachTo(grammar);
        negative.AttachTo(grammar);
        positive.AttachTo(grammar);
        noSign.AttachTo(grammar);
    }

    L::IntervalGrammar grammar;
    P<2> makeDays{&R::MakeDays, L::days, {L::number, L::dayWord}};
    P<5> makeHMS{&R::MakeHoursMinutesSeconds,
                 L::hoursMinutesSeconds,
                 {L::number, L::colon, L::number, L::colon, L::number}};
    P<3> addHMS{&R::AddTimes, L::magnitude, {L::days, L::comma, L::hoursMinutesSeconds}};
    P<1> noHMS{nullptr, L::magnitude, {L::days}};
    P<1> noDays{nullptr, L::magnitude, {L::hoursMinutesSeconds}};
    P<2> negative{&R::Negate, L::sentence, {L::minus, L::magnitude}};
    P<2> positive{nullptr, L::sentence, {L::plus, L::magnitude}};
    P<1> noSign{nullptr, L::sentence, {L::magnitude}};
};

} // namespace

const IntervalLanguage::IntervalGrammar& IntervalLanguage::TheGrammar() {
    static BuiltGrammar built;
    return built.grammar;
}
