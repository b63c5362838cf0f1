// The mode words of the user-interface settings, the run-state words of the action progress
// answer, the compliance kinds' words, and how the offer and progress requests are read. Run
// under "C" and "C.UTF-8".
#include "agent/ui/messages/UIModeWords.h"

#include "agent/ui/messages/UIDocuments.h"
#include "agent/ui/messages/tests/MessagesTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace uimessagestests;

namespace {

class ModeWords : public UnderLocale {};

INSTANTIATE_TEST_SUITE_P(Locales, ModeWords, ::testing::Values("C", "C.UTF-8"));

TEST_P(ModeWords, TrayWordsInAnyCaseAndOffersTrayForAnythingElse) {
    const std::pair<const char*, TrayMode> cases[] = {
        {"offerstray", TrayMode::OffersTray}, {"OFFERSTRAY", TrayMode::OffersTray},
        {"", TrayMode::OffersTray},           {"x", TrayMode::OffersTray},
        {"NoTray", TrayMode::NoTray},         {"actionstray", TrayMode::ActionsTray},
        {"ALWAYSTRAY", TrayMode::AlwaysTray}, {"NoTray ", TrayMode::OffersTray},
        {"No", TrayMode::OffersTray},         {"Nötray", TrayMode::OffersTray},
    };
    for (const auto& [text, mode] : cases)
        EXPECT_EQ(GetTrayModeFromString(View(text)), mode) << text;
}

TEST_P(ModeWords, BalloonWordsInAnyCaseAndHalfBalloonForAnythingElse) {
    const std::pair<const char*, BalloonMode> cases[] = {
        {"alwaysballoon", BalloonMode::AlwaysBalloon},
        {"NOBALLOON", BalloonMode::NoBalloon},
        {"HalfBalloon", BalloonMode::HalfBalloon},
        {"x", BalloonMode::HalfBalloon},
        {"", BalloonMode::HalfBalloon},
        {"AlwaysBalloons", BalloonMode::HalfBalloon},
    };
    for (const auto& [text, mode] : cases)
        EXPECT_EQ(GetBalloonModeFromString(View(text)), mode) << text;
}

TEST_P(ModeWords, VUPv2WordsInAnyCaseAndZeroForAPrefix) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"VUPV2UIDASHBOARD", 2}, {"vupv2uiall", 1},  {"VUPV2UINone", 0},
        {"VUPV2UI", 0},          {"VUPV2UIDash", 0}, {"", 0},
    };
    for (const auto& [text, mode] : cases)
        EXPECT_EQ(GetVUPv2ModeFromString(View(text)), mode) << text;
}

TEST_P(ModeWords, TheProgressAnswerCarriesTheStateWord) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "Ready"}, {1, "Busy"}, {2, "RunningThisAction"}, {7, "Busy"}};
    for (const auto& [state, word] : cases) {
        const ActionProgress progress(41, static_cast<ActionProgress::ClientActionState>(state));
        EXPECT_EQ(progress.id, 41u);
        EXPECT_EQ(Str(progress.clientActionState), word) << state;
        const auto read =
            ReceivedOne<ActionProgress, ClientToUIMessage>(Str(ConvertToXML(progress).Ref()));
        EXPECT_EQ(Str(read.clientActionState), word);
    }
    EXPECT_EQ(Str(ActionProgress().clientActionState), "");
}

TEST_P(ModeWords, ComplianceKindsHaveTheirWordsAndNoneForAnother) {
    EXPECT_EQ(Str(*ClientComplianceTypeWord(ClientComplianceType::Open)), "Open");
    EXPECT_EQ(Str(*ClientComplianceTypeWord(ClientComplianceType::Close)), "Close");
    EXPECT_EQ(Str(*ClientComplianceTypeWord(ClientComplianceType::Progress)), "Progress");
    EXPECT_FALSE(ClientComplianceTypeWord(static_cast<ClientComplianceType>(3)).has_value());
}

TEST_P(ModeWords, ARequestWithoutOriginatorHasNoneAndARepeatedIdTakesTheLast) {
    const auto request = ReceivedOne<ActionProgressRequest, UIToClientMessage>(
        UIDocument("<ActionProgressRequest><ID>5</ID><ID>6</ID></ActionProgressRequest>"));
    EXPECT_EQ(request.id, 6u);
    EXPECT_FALSE(request.Originator());
    const auto hide = ReceivedOne<HideOfferMessage, UIToClientMessage>(
        UIDocument("<HideOfferMessage><ID>18446744073709551615</ID></HideOfferMessage>"));
    EXPECT_EQ(hide.id, 18446744073709551615ull);
    EXPECT_EQ(HideOfferMessage().id, 0u);
    const auto retry = ReceivedOne<ActionRetry, UIToClientMessage>(
        UIDocument("<ActionRetry><ID>9</ID><Originator>ChildUI</Originator></ActionRetry>"));
    ASSERT_TRUE(retry.Originator());
    EXPECT_EQ(Str(*retry.Originator()), "ChildUI");
}

} // namespace
