// The selected-server inspectors over a host-selector context of the test's own: no relay
// selected, the record's fields, the distance bounds and the three gateway forms, and the
// contexts without the interface.
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/inspectors/relays/HostSelectorInspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace corevocabulary;

class SelectorContext : public InspectorContext, public HostSelectorInspectorContext {
public:
    const HostSelectorEntry& SelectedHost() const override { return entry; }
    HostSelectorEntry entry;
};

class SelectedServerAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        context.entry.hostName = "relay-a.example";
        context.entry.address = IPAddressUnified(10, 1, 2, 3);
        context.entry.port = 52311;
        context.entry.weight = 40;
        context.entry.competitionSize = 3;
        context.entry.competitionWeight = 120;
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    SelectorContext context;
};

TEST_P(SelectedServerAnswers, NoRelaySelectedIsNoSelectedServer) {
    context.entry.hostName.clear();
    EXPECT_EQ(Answer("exists selected server"), "False");
    EXPECT_EQ(Answer("number of selected servers"), "0");
    EXPECT_EQ(Answer("exists name of selected server"), "evaluate: ArgumentDoesNotExist");
}

TEST_P(SelectedServerAnswers, TheRecordsFields) {
    EXPECT_EQ(Answer("name of selected server"), "relay-a.example");
    EXPECT_EQ(Answer("ip address of selected server"), "10.1.2.3");
    EXPECT_EQ(Answer("port number of selected server"), "52311");
    // A record without a service-record priority keeps the default.
    EXPECT_EQ(Answer("priority of selected server"), "65535");
    EXPECT_EQ(Answer("weight of selected server"), "40");
    EXPECT_EQ(Answer("competition size of selected server"), "3");
    EXPECT_EQ(Answer("competition weight of selected server"), "120");
}

TEST_P(SelectedServerAnswers, AnUnmeasuredDistanceHasNoGateways) {
    context.entry.distanceLow = 0;
    context.entry.distanceHigh = 255;
    EXPECT_EQ(Answer("(lower bound of it, upper bound of it) of distance of selected server"),
              "0, 255");
    EXPECT_EQ(Answer("number of gateway addresses of selected server"), "0");
    EXPECT_EQ(Answer("number of full gateway addresses of selected server"), "0");
    EXPECT_EQ(Answer("exists gateway address 0 of selected server"), "False");
}

TEST_P(SelectedServerAnswers, AnEmptySlotIsSkippedOnlyWhereItShould) {
    context.entry.distanceLow = 3;
    context.entry.distanceHigh = 5;
    context.entry.gateways[0] = IPAddressUnified(192, 168, 0, 1);
    context.entry.gateways[1] = IPAddressUnified(0, 0, 0, 0);
    context.entry.gateways[2] = IPAddressUnified(192, 168, 0, 3);
    context.entry.gateways[3] = IPAddressUnified(192, 168, 0, 4);
    EXPECT_EQ(Answer("gateway addresses of selected server"), "192.168.0.1; 192.168.0.3");
    EXPECT_EQ(Answer("full gateway addresses of selected server"),
              "192.168.0.1; 0.0.0.0; 192.168.0.3");
    EXPECT_EQ(Answer("gateway address 0 of selected server"), "192.168.0.1");
    EXPECT_EQ(Answer("exists gateway address 1 of selected server"), "False");
    EXPECT_EQ(Answer("gateway address 2 of selected server"), "192.168.0.3");
    EXPECT_EQ(Answer("exists gateway address 3 of selected server"), "False");
    EXPECT_EQ(Answer("exists gateway address (-1) of selected server"), "False");
}

TEST_P(SelectedServerAnswers, AtMostTwentySlotsAreInUse) {
    context.entry.distanceLow = 40;
    for (std::size_t i = 0; i < HostSelectorEntry::gatewaySlots; ++i)
        context.entry.gateways[i] = IPAddressUnified(10, 0, 0, static_cast<std::uint8_t>(i + 1));
    EXPECT_EQ(Answer("number of full gateway addresses of selected server"), "20");
    EXPECT_EQ(Answer("number of gateway addresses of selected server"), "20");
    EXPECT_EQ(Answer("gateway address 19 of selected server"), "10.0.0.20");
    EXPECT_EQ(Answer("exists gateway address 20 of selected server"), "False");
}

TEST_P(SelectedServerAnswers, NotInAContextWithoutTheInterface) {
    EXPECT_EQ(RelevanceAnswer("exists selected server", nullptr), "evaluate: NoInspectorContext");
    InspectorContext bare;
    EXPECT_EQ(RelevanceAnswer("exists selected server", &bare), "evaluate: NoInspectorContext");
}

INSTANTIATE_TEST_SUITE_P(Locales, SelectedServerAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(SelectedServerVocabulary, PhrasesAndTypes) {
    EXPECT_EQ(TypeNamed("selected server").Fingerprint(), nullptr);
    ExpectProperties({
        {"", "selected server", "selected servers", "", "selected server"},
        {"selected server", "name", "names", "", "string"},
        {"selected server", "ip address", "ip addresses", "", "ipv4or6 address"},
        {"selected server", "port number", "port numbers", "", "integer"},
        {"selected server", "priority", "priorities", "", "integer"},
        {"selected server", "weight", "weights", "", "integer"},
        {"selected server", "distance", "distances", "", "integer range"},
        {"selected server", "competition size", "competition sizes", "", "integer"},
        {"selected server", "competition weight", "competition weights", "", "integer"},
        {"selected server", "gateway address", "gateway addresses", "integer", "ipv4or6 address"},
        {"selected server", "gateway address", "gateway addresses", "", "ipv4or6 address"},
        {"selected server", "full gateway address", "full gateway addresses", "",
         "ipv4or6 address"},
    });
}

} // namespace
