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

// One record per rule, each to its whole text: the keys that appear only when they apply show
// where they stand among the others.
TEST(ActionDataOutputTest, RecordsToTheirExactTexts) {
    const auto pendingSeven = [] {
        InspectorActionData data;
        data.pending = true;
        data.id = 7;
        return data;
    };
    const auto constrained = [&](std::uint8_t code) {
        InspectorActionData data = pendingSeven();
        data.constrained = true;
        data.statusCode = code;
        return data;
    };
    const auto leader = [&](std::uint32_t ordinal) {
        InspectorActionData data = pendingSeven();
        data.groupLeader = true;
        data.subActionId = 0xFFFFFFFF00000021ULL;
        data.subActionNumber = ordinal;
        data.firstActiveCount = 1;
        return data;
    };
    InspectorActionData dated = pendingSeven();
    dated.dateTrue = Instant(1500000999999);
    dated.dateFalse = Instant(-2000001);
    InspectorActionData exited = pendingSeven();
    exited.pending = false;
    exited.exitCode = -1;
    exited.exitCodeValid = true;
    InspectorActionData notExited = exited;
    notExited.exitCodeValid = false;
    InspectorActionData times = pendingSeven();
    times.activeStartTime = Instant(999999);
    times.lastActiveTime = Instant(1000000);
    times.lastChangeTime = Instant(4294967295LL * 1000000 + 999999);

    struct Case {
        const char* what;
        InspectorActionData data;
        const char* text;
    };
    const Case cases[] = {
        {"pending 7", pendingSeven(),
         ":pending=1:id=7:constrained=0:fac=0:ac=0:al=0:lal=0:wfd=0:act=0:s=Not Executed:pr=0:"
         "pl=0:"},
        {"code 214", constrained(214),
         ":pending=1:id=7:constrained=1:constraint=0:sysconstraint=14:df=1:fac=0:ac=0:al=0:lal=0:"
         "wfd=0:act=0:s=Waiting:pr=0:pl=0:"},
        {"code 150", constrained(150),
         ":pending=1:id=7:constrained=1:constraint=150:fac=0:ac=0:al=0:lal=0:wfd=0:act=0:"
         "s=Waiting:pr=0:pl=0:"},
        {"code 200", constrained(200),
         ":pending=1:id=7:constrained=1:constraint=200:fac=0:ac=0:al=0:lal=0:wfd=0:act=0:"
         "s=Waiting:pr=0:pl=0:"},
        {"code 201", constrained(201),
         ":pending=1:id=7:constrained=1:constraint=0:sysconstraint=1:fac=0:ac=0:al=0:lal=0:"
         "wfd=0:act=0:s=Waiting:pr=0:pl=0:"},
        {"code 213", constrained(213),
         ":pending=1:id=7:constrained=1:constraint=0:sysconstraint=13:df=0:fac=0:ac=0:al=0:"
         "lal=0:wfd=0:act=0:s=Waiting:pr=0:pl=0:"},
        {"code 216", constrained(216),
         ":pending=1:id=7:constrained=1:constraint=0:sysconstraint=16:fac=0:ac=0:al=0:lal=0:"
         "wfd=0:act=0:s=Waiting:pr=0:pl=0:"},
        {"dates", dated,
         ":pending=1:id=7:pt=1500000:ct=4294967294:constrained=0:fac=0:ac=0:al=0:lal=0:wfd=0:"
         "act=0:s=Not Executed:pr=0:pl=0:"},
        {"times", times,
         ":pending=1:id=7:constrained=0:fac=0:ac=0:al=0:ast=0:lal=0:lat=1:lct=4294967295:wfd=0:"
         "act=0:s=Not Executed:pr=0:pl=0:"},
        {"leader without ordinal", leader(0xFFFFFFFF),
         ":pending=1:id=7:constrained=0:fac=1:ac=0:al=0:lal=0:wfd=0:act=0:s=Executed:pr=0:pl=0:"
         "aid=33:"},
        {"leader with ordinal", leader(0),
         ":pending=1:id=7:constrained=0:fac=1:ac=0:al=0:lal=0:wfd=0:act=0:s=Executed:pr=0:pl=0:"
         "aid=33:sao=0:"},
        {"exit code", exited,
         ":pending=0:id=7:constrained=0:fac=0:ac=0:al=0:lal=0:wfd=0:act=0:s=Not Relevant:pr=0:"
         "pl=0:ec=-1:"},
        {"exit code not set", notExited,
         ":pending=0:id=7:constrained=0:fac=0:ac=0:al=0:lal=0:wfd=0:act=0:s=Not Relevant:pr=0:"
         "pl=0:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Out(c.data), c.text) << c.what;
}

} // namespace
