// The status text of one action: key order, which keys appear when, times in whole seconds, and
// the status word that relevance's "status" shares.
#include "relevance/inspectors/actions/ActionDataOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Out(const InspectorActionData& data) {
    std::string text;
    OutputInspectorActionData(text, data);
    return text;
}

std::string Word(const InspectorActionData& data) {
    const ConstData word = ActionStatusWord(data);
    return std::string(reinterpret_cast<const char*>(word.begin()), word.Size());
}

TEST(ActionDataOutputTest, APendingActionThatNeverRan) {
    InspectorActionData data;
    data.pending = true;
    data.id = 7;
    EXPECT_EQ(Out(data), ":pending=1:id=7:constrained=0:fac=0:ac=0:al=0:lal=0:wfd=0:act=0:"
                         "s=Not Executed:pr=0:pl=0:");
}

TEST(ActionDataOutputTest, AFullRecordInKeyOrder) {
    InspectorActionData data;
    data.pending = true;
    data.id = 4294967295ULL;
    data.dateTrue = Instant(1500000999999);
    data.dateFalse = Instant(-1); // truncates toward zero: 0 seconds, but set
    data.constrained = true;
    data.statusCode = 214;
    data.firstActiveCount = 3;
    data.activeCount = 2;
    data.activeLineNumber = 4;
    data.activeStartTime = Instant(2000000);
    data.lastActiveLineNumber = 9;
    data.lastActiveTime = Instant(3000000);
    data.lastChangeTime = Instant(4000000);
    data.waitingForDownload = true;
    data.pendingRestart = true;
    data.groupLeader = true;
    data.subActionId = 0x100000005ULL;
    data.subActionNumber = 2;
    data.exitCode = -1;
    data.exitCodeValid = true;
    EXPECT_EQ(Out(data), ":pending=1:id=4294967295:pt=1500000:ct=0:constrained=1:constraint=0:"
                         "sysconstraint=14:df=1:fac=3:ac=2:al=4:ast=2:lal=9:lat=3:lct=4:wfd=1:"
                         "act=0:s=Waiting:pr=1:pl=0:aid=5:sao=2:ec=-1:");
}

TEST(ActionDataOutputTest, KeysThatAppearOnlyWhenTheyApply) {
    InspectorActionData operatorConstraint;
    operatorConstraint.constrained = true;
    operatorConstraint.statusCode = 150;
    const std::string text = Out(operatorConstraint);
    EXPECT_NE(text.find(":constraint=150:"), std::string::npos);
    EXPECT_EQ(text.find(":sysconstraint="), std::string::npos);
    EXPECT_EQ(text.find(":df="), std::string::npos);

    InspectorActionData unconstrained;
    unconstrained.statusCode = 214;
    EXPECT_EQ(Out(unconstrained).find(":constraint="), std::string::npos);

    InspectorActionData leader;
    leader.groupLeader = true;
    leader.subActionId = 12;
    const std::string leaderText = Out(leader);
    EXPECT_NE(leaderText.find(":aid=12:"), std::string::npos);
    EXPECT_EQ(leaderText.find(":sao="), std::string::npos);
    EXPECT_EQ(Out(InspectorActionData()).find(":aid="), std::string::npos);
    EXPECT_EQ(Out(InspectorActionData()).find(":ec="), std::string::npos);
}

TEST(ActionDataOutputTest, StatusWords) {
    struct Case {
        bool active, pending, constrained, leader, failed;
        unsigned runs;
        const char* word;
    };
    const Case cases[] = {
        {true, true, true, false, false, 1, "Running"},
        {false, true, true, false, false, 1, "Waiting"},
        {false, true, false, false, false, 0, "Not Executed"},
        {false, true, false, false, false, 1, "Failed"},
        {false, true, false, true, false, 1, "Executed"},
        {false, true, false, true, true, 1, "Failed"},
        {false, false, false, false, false, 0, "Not Relevant"},
        {false, false, false, false, false, 1, "Executed"},
        {false, false, false, true, true, 1, "Failed"},
        {false, false, false, true, false, 1, "Executed"},
    };
    for (const Case& c : cases) {
        InspectorActionData data;
        data.active = c.active;
        data.pending = c.pending;
        data.constrained = c.constrained;
        data.groupLeader = c.leader;
        data.groupFailed = c.failed;
        data.firstActiveCount = static_cast<std::uint16_t>(c.runs);
        EXPECT_EQ(Word(data), c.word);
        EXPECT_NE(Out(data).find(std::string(":s=") + c.word + ":"), std::string::npos);
    }
}

} // namespace
