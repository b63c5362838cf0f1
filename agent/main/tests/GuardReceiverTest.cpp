// The guard receiver over real relevance: joining guards, the boolean walk, errors, and the
// reuse of fingerprinted results.
#include "agent/main/GuardReceiver.h"

#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/core/Integer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::int64_t guardState = 0;
int guardStateRuns = 0;

integer GuardState() {
    ++guardStateRuns;
    return integer_of(static_cast<std::uint64_t>(guardState));
}

void GuardStateDependency(Fingerprinter& fingerprint) {
    FingerprintBytewise(fingerprint, guardState);
}

const GlobalProperty<integer> guardStateProperty("zel guard state", "zel guard states", &GuardState,
                                                 &GuardStateDependency);

ConstData Bytes(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return ConstData(bytes, bytes + text.size());
}

void Feed(GuardReceiver& receiver, const std::vector<std::string>& guards) {
    for (const std::string& guard : guards) {
        receiver.Start();
        // Split each guard so that pieces cross word boundaries.
        const std::size_t half = guard.size() / 2;
        receiver.Receive(Bytes(guard.substr(0, half)));
        receiver.Receive(Bytes(guard.substr(half)));
        receiver.ReceiveEnd();
    }
}

struct GuardCase {
    std::vector<std::string> guards;
    bool relevant;
};

class GuardReceiverCases : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardReceiverCases, AllGuardsMustHoldForEveryValue) {
    GuardReceiver receiver(nullptr);
    Feed(receiver, GetParam().guards);
    receiver.Test();
    EXPECT_EQ(receiver.IsRelevant(), GetParam().relevant);
    EXPECT_FALSE(receiver.Result().reused);
    EXPECT_EQ(receiver.Result().fingerprint, InspectionFingerprint::Opaque());
}

INSTANTIATE_TEST_SUITE_P(
    Guards, GuardReceiverCases,
    testing::Values(GuardCase{{}, true}, GuardCase{{"true"}, true}, GuardCase{{"false"}, false},
                    GuardCase{{"true", "false"}, false}, GuardCase{{"1 = 1", "2 > 1"}, true},
                    // Plural guards: every value must be true; no value at all is relevant.
                    GuardCase{{"(true; true)"}, true}, GuardCase{{"(true; false; true)"}, false},
                    GuardCase{{"(true; false) whose (it)"}, true},
                    // "a or b" across guards would be wrong: each guard is parenthesised.
                    GuardCase{{"false or true", "true"}, true}));

TEST(GuardReceiver, ErrorsReachTheCallerAndKeepThePreviousResult) {
    GuardReceiver receiver(nullptr);
    Feed(receiver, {"true"});
    receiver.Test();
    ASSERT_TRUE(receiver.IsRelevant());

    receiver.Reset();
    EXPECT_FALSE(receiver.IsRelevant());
    Feed(receiver, {"1 +"});
    EXPECT_ANY_THROW(receiver.Test());

    receiver.Reset();
    Feed(receiver, {"\"text\""});
    EXPECT_ANY_THROW(receiver.Test()); // not a boolean
    EXPECT_FALSE(receiver.IsRelevant());
}

TEST(GuardReceiver, EveryResetForgetsWhatCameInSinceTheLastOne) {
    GuardReceiver receiver(nullptr);
    // Resets in a row, as a reader makes them for guards that get no clause.
    receiver.Reset();
    receiver.Reset();
    Feed(receiver, {"1 = 2"});
    receiver.Test();
    EXPECT_FALSE(receiver.IsRelevant());
    receiver.Reset();
    receiver.Reset();
    Feed(receiver, {"2 = 2"});
    receiver.Test();
    EXPECT_TRUE(receiver.IsRelevant());

    // Text that came without an opened guard, and a guard that failed while closing.
    receiver.Reset();
    receiver.Receive(Bytes("false and"));
    receiver.Reset();
    Feed(receiver, {"3 = 3"});
    receiver.Test();
    EXPECT_TRUE(receiver.IsRelevant());
    receiver.Reset();
    Feed(receiver, {"("});
    EXPECT_ANY_THROW(receiver.Test());
    receiver.Reset();
    receiver.Reset();
    Feed(receiver, {"4 = 4", "true"});
    receiver.Test();
    EXPECT_TRUE(receiver.IsRelevant());
}

TEST(GuardReceiver, ClosesOnceAndIgnoresGuardsAfterwards) {
    guardState = 1;
    GuardReceiver receiver(nullptr);
    Feed(receiver, {"zel guard state = 1"});
    receiver.Test();
    EXPECT_TRUE(receiver.IsRelevant());
    // Closed: a further guard opens nothing, and later tests evaluate the same expression
    // without ending or coercing it again.
    receiver.Start();
    guardState = 2;
    receiver.Test();
    EXPECT_FALSE(receiver.IsRelevant());
    guardState = 1;
    receiver.TestFingerprinted();
    EXPECT_TRUE(receiver.IsRelevant());
}

TEST(GuardReceiver, ReusesAnUnchangedFingerprintedResult) {
    guardState = 5;
    GuardReceiver first(nullptr);
    Feed(first, {"zel guard state > 3", "zel guard state < 10"});
    first.TestFingerprinted();
    ASSERT_TRUE(first.IsRelevant());
    const GuardResult earlier = first.Result();
    EXPECT_NE(earlier.fingerprint.path, 0u);

    GuardReceiver again(nullptr);
    Feed(again, {"zel guard state > 3", "zel guard state < 10"});
    again.Test(earlier);
    EXPECT_TRUE(again.Result().reused);
    EXPECT_TRUE(again.IsRelevant());
    EXPECT_EQ(again.Result().fingerprint, earlier.fingerprint);

    guardState = 20;
    again.Reset();
    Feed(again, {"zel guard state > 3", "zel guard state < 10"});
    const int runs = guardStateRuns;
    again.Test(earlier);
    EXPECT_FALSE(again.Result().reused);
    EXPECT_FALSE(again.IsRelevant());
    EXPECT_GT(guardStateRuns, runs);
}

TEST(GuardReceiver, WithoutGuardsAlwaysEvaluatesAfresh) {
    GuardReceiver receiver(nullptr);
    GuardResult earlier{false, false, InspectionFingerprint::Empty()};
    receiver.Test(earlier);
    EXPECT_TRUE(receiver.IsRelevant());
    EXPECT_FALSE(receiver.Result().reused);
    EXPECT_FALSE(receiver.SeemsUnchanged(InspectionFingerprint::Empty()));
}

UStringRef<UTF8> Utf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

TEST(GuardReceiver, ConvertsNonAsciiGuardBytesFromTheContentEncoding) {
    InitializeEncoding("ISO-8859-1", false);
    GuardReceiver receiver(nullptr);
    // The Latin-1 byte E9 is converted to the UTF-8 bytes C3 A9 before it reaches the text.
    receiver.Start();
    receiver.Receive(Bytes("\"\xE9\" = "));
    receiver.ReceiveUTF8(Utf8("\"\xC3\xA9\""));
    receiver.ReceiveEnd();
    receiver.Test();
    EXPECT_TRUE(receiver.IsRelevant());
    InitializeEncoding("", false);
}

} // namespace
