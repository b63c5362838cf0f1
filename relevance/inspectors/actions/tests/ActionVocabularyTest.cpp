// The action status text's keys are exactly their bytes, so that a reader splitting the text at
// ":" and "=" recovers every key name; the lock words as stored.
#include "relevance/inspectors/actions/ActionVocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const ConstData& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

TEST(ActionVocabularyTest, AStatusTextSplitsIntoTheKeyNames) {
    const std::vector<ConstData> keys = {cActionTagPending,
                                         cActionTagId,
                                         cActionTagDateTrue,
                                         cActionTagDateFalse,
                                         cActionTagConstrained,
                                         cActionTagConstraint,
                                         cActionTagSystemConstraint,
                                         cActionTagFirstActiveCount,
                                         cActionTagActiveCount,
                                         cActionTagActiveLineNumber,
                                         cActionTagActiveStartTime,
                                         cActionTagLastActiveLineNumber,
                                         cActionTagLastActiveTime,
                                         cActionTagLastChangeTime,
                                         cActionTagWaitingForDownloads,
                                         cActionTagActive,
                                         cActionTagStatus,
                                         cActionTagPendingRestart,
                                         cActionTagPendingLogin,
                                         cActionTagActionId,
                                         cActionTagSubActionOrdinal,
                                         cActionTagExitCode,
                                         cActionTagDownloadFailed,
                                         cActionTagActionDependencyCanceled,
                                         cActionTagActionDependencyWaitingOnUser};
    std::string text;
    for (const ConstData& key : keys)
        text += Text(key) + "v";
    text += Text(cActionTagEnd);
    std::string names;
    for (std::size_t at = text.find(':'); at + 1 < text.size(); at = text.find(':', at + 1))
        names += text.substr(at + 1, text.find('=', at) - at - 1) + " ";
    EXPECT_EQ(names, "pending id pt ct constrained constraint sysconstraint fac ac al ast lal lat "
                     "lct wfd act s pr pl aid sao ec df adc adwu ");
    EXPECT_EQ(cActionTagStatus.Size(), 3u);
    EXPECT_EQ(cActionTagActionDependencyWaitingOnUser.Size(), 6u);
    EXPECT_EQ(Text(cActionTagEnd), ":");
}

TEST(ActionVocabularyTest, TheWords) {
    EXPECT_EQ(Text(cActionValueNotRelevant), "Not Relevant");
    EXPECT_EQ(Text(cActionValueNotExecuted), "Not Executed");
    EXPECT_EQ(Text(cActionValueTrue) + Text(cActionValueFalse), "10");
    const auto text = [](const UStringRef<UTF8>& word) {
        return std::string(reinterpret_cast<const char*>(word.begin()), word.SizeInUnits());
    };
    EXPECT_EQ(text(cActionLockSettingName), "__LockState");
    EXPECT_EQ(text(cActionLockIndefiniteValue) + text(cActionLockUnlockedValue), "truefalse");
    EXPECT_EQ(text(cActionLockNobodyString) + text(cActionLockClientString) +
                  text(cActionLockConsoleString),
              "nobodyclientconsole");
}

} // namespace
