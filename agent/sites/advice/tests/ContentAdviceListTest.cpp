// The advice list: its segmented growth, the removal of a file's run of entries with the index
// shifts told to every holder, multi-action groups and children, the hand-over of relevant actions
// to the managers, the group lookup for the inspectors and the on-demand evaluation routing.
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageReference.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/notation/NotationHolder.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

constexpr MessageFlags leaf = MessageFlag::leaf;
constexpr MessageFlags group = MessageFlag::multiActionGroup;

// A receiver that only follows indices: it is positioned at its file's first entry.
struct PlainReceiver : AdviceListReceiver {
    PlainReceiver(ContentAdviceList& list, MessageFile& file) : AdviceListReceiver(list, file) {
        Reset();
    }
};

class ContentAdviceListTest : public AdviceListFixture {};

// Five messages, one per entry of the third file, so that their cached messages can be read.
std::string FiveMessages(std::vector<MessageLocation::Range>& ranges) {
    std::string content;
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t begin = static_cast<std::uint32_t>(content.size());
        content += "Subject: m" + std::to_string(i) + "\r\n\r\nbody\r\n";
        ranges.push_back({begin, static_cast<std::uint32_t>(content.size())});
    }
    return content;
}

TEST(ContentAdviceListSingleton, TheProcessListIsMadeOnFirstUseAndInstalledUntilReleased) {
    AdviceList& before = AdviceList::TheAdviceList();
    ContentAdviceList& made = ContentAdviceList::TheAdviceList();
    EXPECT_NE(&before, &made);
    EXPECT_EQ(&ContentAdviceList::TheAdviceList(), &made);
    EXPECT_EQ(&AdviceList::TheAdviceList(), &made);
    EXPECT_EQ(made.CurrentEvaluationIndex(), ContentAdviceList::noIndex);
    EXPECT_TRUE(made.EvaluatingRelevance());
    ContentAdviceList::ReleaseAll();
    EXPECT_EQ(&AdviceList::TheAdviceList(), &before);
    ContentAdviceList::ReleaseAll();
}

TEST_F(ContentAdviceListTest, TheNewestReceiverIsToldFirst) {
    TestSite& site = AddSite("http://s/a");
    MessageFile& file = AddFile(site, "A");
    PlainReceiver a(*list, file);
    PlainReceiver b(*list, file);
    EXPECT_THAT(list->Receivers(), ElementsAre(&b, &a));
    {
        PlainReceiver c(*list, file);
        EXPECT_EQ(list->Receivers().front(), &c);
    }
    EXPECT_THAT(list->Receivers(), ElementsAre(&b, &a));
}

TEST_F(ContentAdviceListTest, ProblematicMovesTheLaterEntriesDownWithWhatIsCachedOnThem) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& before = AddFile(site, "P");
    MessageFile& bad = AddFile(site, "X");
    std::vector<MessageLocation::Range> ranges;
    MessageFile& after = AddFile(site, "Y", FiveMessages(ranges));
    for (int i = 0; i < 10; ++i)
        Add(before, leaf, 100 + i);
    for (int i = 0; i < 5; ++i)
        Add(bad, leaf, 200 + i);
    for (int i = 0; i < 5; ++i)
        Add(after, leaf, 300 + i, ranges[i]);
    PlainReceiver first(*list, before);
    PlainReceiver last(*list, after);
    ASSERT_EQ(last.BaseIndex(), 15u);

    // A cached notation and message on the free lists, and one of each held across the removal.
    { NotationReference cached((*list)[18]); }
    { MessageReference cached((*list)[19]); }
    CachedNotation* const freeNotation = (*list)[18].GetCachedNotation();
    CachedMessage* const freeMessage = (*list)[19].GetCachedMessage();
    ASSERT_NE(freeNotation, nullptr);
    ASSERT_NE(freeMessage, nullptr);
    NotationReference heldNotation((*list)[16]);
    MessageReference heldMessage((*list)[17]);
    const std::uint32_t changes = list->ChangeCount();

    list->Problematic(bad, false);

    EXPECT_TRUE(bad.FileMissing());
    ASSERT_EQ(list->Count(), 15u);
    EXPECT_EQ(list->ChangeCount(), changes + 1);
    EXPECT_THAT(managers.actions.calls, ElementsAre("remove 10 15"));
    EXPECT_EQ(first.BaseIndex(), 0u);
    EXPECT_EQ(last.BaseIndex(), 10u);
    EXPECT_EQ(last.AdviceListIndex(), 10u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ((*list)[10 + i].DravinID(), 300 + i);
        EXPECT_EQ(&(*list)[10 + i].File(), &after);
        EXPECT_EQ((*list)[10 + i].FileIndex(), i);
    }
    EXPECT_EQ((*list)[9].DravinID(), 109u);
    EXPECT_EQ((*list)[13].GetCachedNotation(), freeNotation);
    EXPECT_EQ(&freeNotation->Creator(), &(*list)[13]);
    EXPECT_EQ((*list)[14].GetCachedMessage(), freeMessage);
    EXPECT_EQ(&freeMessage->Creator(), &(*list)[14]);
    EXPECT_EQ(&heldNotation.Cached().Creator(), &(*list)[11]);
    EXPECT_STREQ(heldMessage->Subject(), "m2");
    EXPECT_EQ(&(*list)[12].GetCachedMessage()->Creator(), &(*list)[12]);
    EXPECT_EQ(list->GetWindowTitle(14), "m4");
}

TEST_F(ContentAdviceListTest, AFilesStartIsFoundAfterTheEntriesBeforeItMoved) {
    TestSite& site = AddSite("http://s/a", false);
    std::vector<MessageFile*> runs;
    std::uint64_t id = 1;
    for (const auto& [name, entries] : {std::pair{"A", 1}, {"B", 1}, {"C", 3}, {"D", 2}}) {
        MessageFile& file = AddFile(site, name);
        for (int i = 0; i < entries; ++i)
            Add(file, leaf, id++);
        runs.push_back(&file);
    }
    MessageFile& empty = AddFile(site, "E");
    const std::vector<std::uint32_t> starts{0, 1, 2, 5};
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(list->StartFile(*runs[i]), starts[i]);
    EXPECT_EQ(list->StartFile(empty), 7u);

    // Where C and D began lies inside their runs now, where B began is C's first entry, and
    // where the empty file would have begun is past the end.
    list->Problematic(*runs[1], false);
    ASSERT_EQ(list->Count(), 6u);
    EXPECT_EQ(list->StartFile(*runs[2]), 1u);
    EXPECT_EQ(list->StartFile(*runs[3]), 4u);
    EXPECT_EQ(list->StartFile(*runs[1]), 6u);
    EXPECT_EQ(list->StartFile(*runs[0]), 0u);
    EXPECT_EQ(list->StartFile(empty), 6u);
    Add(empty, leaf, id);
    EXPECT_EQ(list->StartFile(empty), 6u);
    EXPECT_EQ(list->StartFile(*runs[2]), 1u);
}

TEST_F(ContentAdviceListTest, ARemovalUnderAReceiverOfTheFileCompletesAndThenFailsIt) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& bad = AddFile(site, "X");
    MessageFile& after = AddFile(site, "Y");
    for (int i = 0; i < 3; ++i)
        Add(bad, leaf, 200 + i);
    for (int i = 0; i < 2; ++i)
        Add(after, leaf, 300 + i);
    PlainReceiver own(*list, bad);
    PlainReceiver other(*list, after);

    EXPECT_THROW(list->Problematic(bad, true), InvalidIndex);
    ASSERT_EQ(list->Count(), 2u);
    EXPECT_EQ((*list)[0].DravinID(), 300u);
    EXPECT_EQ(other.BaseIndex(), 0u);
    // A released receiver ignores the shift.
    own.ReleaseAll();
    MessageFile& next = AddFile(site, "Z");
    Add(next, leaf, 400);
    own.StartFile(next);
    own.Reset();
    own.ReleaseAll();
    EXPECT_NO_THROW(list->Problematic(next, false));
}

TEST_F(ContentAdviceListTest, ANotationThatCannotBeWrittenBackDoesNotKeepTheFilesEntries) {
    std::vector<std::string> log;
    ContentLog::SetEntryWriter([&log](std::string_view entry) { log.emplace_back(entry); });
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& bad = AddFile(site, "X");
    MessageFile& after = AddFile(site, "Y");
    Add(bad, leaf, 1);
    Add(bad, leaf, 2);
    Add(after, leaf, 3);
    (*list)[1].SetUserRead(true);
    notationWritesFail = true;

    EXPECT_NO_THROW(list->Problematic(bad, false));
    ContentLog::SetEntryWriter({});
    // Otherwise the entries would outlive their file, which their site deletes next.
    ASSERT_EQ(list->Count(), 1u);
    EXPECT_EQ((*list)[0].DravinID(), 3u);
    EXPECT_TRUE(bad.FileMissing());
    EXPECT_FALSE(log.empty());
}

TEST_F(ContentAdviceListTest, AMissingFileChangesNothingAndAFileWithoutEntriesIsMarkedMissing) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& file = AddFile(site, "X");
    MessageFile& empty = AddFile(site, "E");
    Add(file, leaf, 1);
    file.SetFileMissing(true);
    const std::uint32_t changes = list->ChangeCount();
    list->Problematic(file, false);
    EXPECT_EQ(list->Count(), 1u);
    list->Problematic(empty, false);
    EXPECT_TRUE(empty.FileMissing());
    EXPECT_EQ(list->Count(), 1u);
    EXPECT_EQ(list->ChangeCount(), changes);
    EXPECT_TRUE(managers.actions.calls.empty());
}

TEST_F(ContentAdviceListTest, GroupLeadersAndSubActionsFollowTheParentChain) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& file = AddFile(site, "G");
    for (int i = 0; i < 3; ++i)
        Add(file, 0, i);                   // 0-2
    Add(file, 0, 3);                       // 3: unflagged parent of 5
    Add(file, group, 4);                   // 4: flagged, no parent
    Add(file, group, 5, {0, 0}, 3);        // 5: distance 2
    Add(file, leaf, 6, {0, 0}, 5);         // 6: unflagged child
    Add(file, group | leaf, 7, {0, 0}, 5); // 7: distance 2
    EXPECT_TRUE(list->IsMultiActionGroupLeader(5));
    EXPECT_FALSE(list->IsSubAction(5));
    EXPECT_TRUE(list->IsSubAction(7));
    EXPECT_FALSE(list->IsMultiActionGroupLeader(7));
    EXPECT_EQ(list->GetMultiActionGroupLeaderIndex(7), 5u);
    EXPECT_EQ(list->GetMultiActionGroupLeaderIndex(5), 5u);
    EXPECT_EQ(&list->GetMultiActionGroupLeader(7), &(*list)[5]);
    EXPECT_THROW(list->GetMultiActionGroupLeaderIndex(6), NoGroupLeader);
    EXPECT_THROW(list->GetMultiActionGroupLeaderIndex(4), NoGroupLeader);
    EXPECT_THROW(list->GetMultiActionGroupLeaderIndex(0), NoGroupLeader);
    EXPECT_FALSE(list->IsMultiActionGroupLeader(4));
    EXPECT_TRUE(list->IsLeafOrGroupLeader((*list)[5], 5));
    EXPECT_TRUE(list->IsLeafOrGroupLeader((*list)[6], 6));
    EXPECT_FALSE(list->IsLeafOrGroupLeader((*list)[3], 3));
}

TEST_F(ContentAdviceListTest, AChildEndingAtItsContainersEndIsNoChildAndEndsTheWalk) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& file = AddFile(site, "C");
    const MessageFlags counted = leaf | MessageFlag::includeApplicability;
    Add(file, 0, 1, {0, 100});                                                           // 0
    Add(file, counted | MessageFlag::failedValid | MessageFlag::failed, 2, {10, 50}, 0); // 1
    Add(file, counted | MessageFlag::applicable, 3, {50, 100}, 0); // 2: ends at 100
    Add(file, counted | MessageFlag::applicable | MessageFlag::becameApplicable, 4, {60, 70}, 0);
    Add(file, 0, 5, {200, 300});       // 4
    Add(file, leaf, 6, {210, 220}, 4); // 5

    EXPECT_FALSE(list->ChildApplicabilitySatisfied(0));
    EXPECT_FALSE(list->ChildApplicabilityBecameSatisfied(0));
    EXPECT_TRUE(list->AnyChildFailed(0));
    // Entry 4's one leaf child does not count for applicability.
    EXPECT_TRUE(list->ChildApplicabilitySatisfied(4));
    EXPECT_FALSE(list->AnyChildFailed(4));
    (*list)[1].SetApplicable(true);
    EXPECT_TRUE(list->ChildApplicabilitySatisfied(0));
    EXPECT_FALSE(list->ChildApplicabilityBecameSatisfied(0));
    list->ClearAllChildFailedValid(0);
    EXPECT_FALSE(list->AnyChildFailed(0));
    list->ClearAllChildApplicable(0);
    EXPECT_FALSE((*list)[1].HasFlag(MessageFlag::applicable));
    // Beyond the walk's end nothing is touched.
    EXPECT_TRUE((*list)[3].HasFlag(MessageFlag::becameApplicable));
    EXPECT_TRUE((*list)[2].HasFlag(MessageFlag::applicable));
}

TEST_F(ContentAdviceListTest, GrowthNeverMovesAnEntry) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& file = AddFile(site, "B");
    Add(file, leaf, 0);
    const MessageLocation* first = &(*list)[0];
    std::vector<const MessageLocation*> seen{first};
    for (std::uint64_t id = 1; id < 1300; ++id) {
        Add(file, leaf, id);
        seen.push_back(&(*list)[static_cast<std::uint32_t>(id)]);
    }
    for (std::uint32_t index = 0; index < 1300; ++index) {
        ASSERT_EQ(&(*list)[index], seen[index]) << index;
        ASSERT_EQ((*list)[index].DravinID(), index);
        ASSERT_EQ((*list)[index].FileIndex(), index);
    }
}

TEST_F(ContentAdviceListTest, OnlyCompleteEntriesOfActionSitesReachTheActionManager) {
    TestSite& plain = AddSite("http://s/plain", false);
    TestSite& actions = AddSite("http://s/actions");
    MessageFile& plainFile = AddFile(plain, "A");
    MessageFile& actionFile = AddFile(actions, "B");
    Add(plainFile, leaf | MessageFlag::relevant, 1);
    EXPECT_TRUE(managers.actions.calls.empty());
    list->EasyBackgroundAdvice(plainFile, 0, false, {}, false, false, {});
    list->EasyBackgroundAdvice(plainFile, 0, true, {}, false, false, {});
    EXPECT_TRUE(managers.actions.calls.empty());

    Add(actionFile, leaf | MessageFlag::relevant, 2);
    EXPECT_THAT(managers.actions.calls, ElementsAre("add 1 unchanged"));
    // Handed over once: the mark holds it back until the entry stops being relevant.
    list->EasyBackgroundAdvice(actionFile, 1, true, {}, false, false, {});
    EXPECT_EQ(managers.actions.calls.size(), 1u);
    list->EasyBackgroundAdvice(actionFile, 1, false, {}, false, false, {});
    list->EasyBackgroundAdvice(actionFile, 1, true, {}, false, false, {});
    EXPECT_THAT(managers.actions.calls, ElementsAre("add 1 unchanged", "add 1 changed"));

    // An incomplete entry is not handed over.
    list->StartFile(actionFile);
    NewAdvice advice;
    advice.leaf = true;
    list->AdviceStart(actionFile, 2, 2, advice);
    list->AddRelevantAction(false, true, (*list)[2], 2, true);
    EXPECT_EQ(managers.actions.calls.size(), 2u);
}

TEST_F(ContentAdviceListTest, ASubActionHandsOverItsLeaderAndItsOffer) {
    TestSite& actions = AddSite("http://s/actions");
    MessageFile& file = AddFile(actions, "G");
    Add(file, 0, 1);                                     // 0
    Add(file, group | MessageFlag::offer, 2, {0, 0}, 0); // 1: leader offer
    Add(file, group | leaf, 3, {0, 0}, 1);               // 2: sub-action
    managers.actions.calls.clear();
    managers.offers.calls.clear();
    list->EasyBackgroundAdvice(file, 2, true, {}, true, false, {});
    EXPECT_THAT(managers.actions.calls, ElementsAre("add 1 changed", "purge 1"));
    EXPECT_THAT(managers.offers.calls, ElementsAre("offer 1 changed"));
    // A not-relevant plain message is only marked.
    Add(file, leaf, 4);
    list->AddRelevantAction(true, true, (*list)[3], 3, true);
    EXPECT_NE((*list)[3].DisplayState() & MessageLocation::relevantActionMark, 0);
    EXPECT_EQ(managers.actions.calls.size(), 2u);
}

// Answers every evaluation with its `answer`, or throws what it is told to.
struct ScriptedEvaluator : DravinRelevanceEvaluator {
    DravinRelevance Evaluate(MessageLocation& location, std::uint32_t index) override {
        evaluated.push_back(index);
        if (fail) throw MessageFileError(location.File());
        if (interrupt) throw InspectorInterruption();
        return answer;
    }
    DravinRelevance answer;
    bool fail = false;
    bool interrupt = false;
    std::vector<std::uint32_t> evaluated;
};

struct ControlDouble : QuietAdviceControlServices {
    bool IsControlAction(const InspectorInterruption&) override { return true; }
};

TEST_F(ContentAdviceListTest, EvaluatingByIdFindsAppliesAndReportsTheActionOptions) {
    TestSite& other = AddSite("http://s/other");
    TestSite& site = AddSite("http://s/site");
    MessageFile& otherFile = AddFile(other, "O");
    MessageFile& file = AddFile(site, "S");
    Add(otherFile, leaf, 9);
    Add(file, 0, 9);    // 1: not a leaf
    Add(file, leaf, 9); // 2
    ScriptedEvaluator evaluator;
    evaluator.answer.result.relevant = true;
    evaluator.answer.result.fingerprint = {7, 7, 7, 7};
    evaluator.answer.outcome.failed = true;
    evaluator.answer.hasTryDelay = evaluator.answer.continueOnError = true;
    list->SetEvaluator(&evaluator);

    EXPECT_EQ(list->EvaluateDravinRelevance(URL(U8("http://s/site")), 0), list->Count());
    EXPECT_EQ(list->EvaluateDravinRelevance(URL(U8("http://nowhere/")), 9), list->Count());
    bool tryDelay = true, toCompletion = true, onError = true;
    EXPECT_FALSE(list->EvaluateDravinRelevance(&site, 0, tryDelay, toCompletion, onError));
    EXPECT_FALSE(tryDelay || toCompletion || onError);
    EXPECT_TRUE(evaluator.evaluated.empty());

    ASSERT_TRUE(list->EvaluateDravinRelevance(&site, 9, tryDelay, toCompletion, onError));
    EXPECT_THAT(evaluator.evaluated, ElementsAre(2u));
    EXPECT_TRUE(tryDelay && onError);
    EXPECT_FALSE(toCompletion);
    EXPECT_TRUE((*list)[2].HasFlag(MessageFlag::relevant));
    EXPECT_TRUE((*list)[2].HasFlag(MessageFlag::failed));
    EXPECT_EQ((*list)[2].Fingerprint(), (InspectionFingerprint{7, 7, 7, 7}));
}

// Without an evaluator nothing is evaluated on demand: asking is an error, never a result that
// leaves the entry as it was and reports success.
TEST_F(ContentAdviceListTest, EvaluatingByIdWithoutAnEvaluatorIsAnError) {
    TestSite& site = AddSite("http://s/site");
    MessageFile& file = AddFile(site, "S");
    Add(file, leaf, 9);
    bool tryDelay = false, toCompletion = false, onError = false;
    EXPECT_THROW(list->EvaluateDravinRelevance(&site, 9, tryDelay, toCompletion, onError),
                 NoDravinRelevanceEvaluator);
    EXPECT_FALSE((*list)[0].HasFlag(MessageFlag::relevant));
}

TEST_F(ContentAdviceListTest, ABadFileMetWhileEvaluatingByIdIsDroppedAndInterruptionsEndQuietly) {
    std::vector<std::string> log;
    ContentLog::SetEntryWriter([&log](std::string_view entry) { log.emplace_back(entry); });
    TestSite& site = AddSite("http://s/site");
    MessageFile& file = AddFile(site, "S");
    Add(file, leaf, 9);
    ScriptedEvaluator evaluator;
    list->SetEvaluator(&evaluator);

    evaluator.interrupt = true;
    bool a, b, c;
    EXPECT_THROW(list->EvaluateDravinRelevance(&site, 9, a, b, c), InspectorInterruption);
    ControlDouble control;
    AdviceControlServices::Install(&control);
    EXPECT_FALSE(list->EvaluateDravinRelevance(&site, 9, a, b, c));
    InstallQuietAdviceControl();
    EXPECT_EQ(list->Count(), 1u);

    evaluator.interrupt = false;
    evaluator.fail = true;
    EXPECT_FALSE(list->EvaluateDravinRelevance(&site, 9, a, b, c));
    ContentLog::SetEntryWriter({});
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_TRUE(file.FileMissing());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("AdviceList::EvaluateDravinRelevance by id Problematic file ", 0), 0u);
    EXPECT_NE(log[0].find(" dravin 9"), std::string::npos);
}

int progressCalls = 0;
void CountProgress() {
    ++progressCalls;
}

TEST_F(ContentAdviceListTest, GroupLookupSearchesOutwardFromTheCurrentMessage) {
    TestSite& site = AddSite("http://s/groups");
    TestSite& plain = AddSite("http://s/groups", false);
    MessageFile& file = AddFile(site, "G");
    MessageFile& plainFile = AddFile(plain, "P");
    Add(file, leaf, 50);                              // 0
    Add(file, leaf | MessageFlag::relevant, 77);      // 1: a member
    Add(file, leaf, 51);                              // 2
    Add(file, leaf, 52);                              // 3
    Add(file, leaf, 77);                              // 4: not a member
    Add(plainFile, leaf | MessageFlag::relevant, 88); // 5: not an action or custom site

    InspectorGroupData data;
    EXPECT_FALSE(list->GetGroupFromId(77, U8("http://s/groups"), nullptr, nullptr));
    EXPECT_FALSE(list->GetGroupFromId(88, U8("http://s/groups"), &data, nullptr));
    EXPECT_FALSE(list->GetGroupFromId(77, U8("http://s/other"), &data, nullptr));

    list->SetCurrentEvaluationIndex(3);
    ASSERT_TRUE(list->GetGroupFromId(77, U8("http://s/groups"), &data, nullptr));
    EXPECT_TRUE(data.member);
    EXPECT_EQ(data.id, 77u);
    // The last hit answers again wherever the evaluation stands.
    list->SetCurrentEvaluationIndex(ContentAdviceList::noIndex);
    ASSERT_TRUE(list->GetGroupFromId(77, U8("http://s/groups"), &data, nullptr));
    EXPECT_TRUE(data.member);

    ASSERT_TRUE(list->GetGroupFromId(50, U8("http://s/groups"), &data, nullptr));
    // From the end backwards the later message comes first.
    ASSERT_TRUE(list->GetGroupFromId(77, U8("http://s/groups"), &data, nullptr));
    EXPECT_FALSE(data.member);
    ASSERT_TRUE(list->GetGroupFromId(50, U8("http://s/groups"), &data, nullptr));
    // From the first message only forwards.
    list->SetCurrentEvaluationIndex(0);
    ASSERT_TRUE(list->GetGroupFromId(77, U8("http://s/groups"), &data, nullptr));
    EXPECT_TRUE(data.member);

    // Progress once per 12 candidates, counted across calls; entry 5 is no candidate.
    progressCalls = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(list->GetGroupFromId(99, U8("http://s/groups"), &data, &CountProgress));
    EXPECT_EQ(progressCalls, 2); // 25 candidates
}

TEST_F(ContentAdviceListTest, GroupLookupProgressComesAtTheTwelfthCandidate) {
    TestSite& site = AddSite("http://s/groups");
    MessageFile& file = AddFile(site, "G");
    for (int i = 0; i < 11; ++i)
        Add(file, leaf, 1000 + i);
    InspectorGroupData data;
    progressCalls = 0;
    EXPECT_FALSE(list->GetGroupFromId(1, U8("http://s/groups"), &data, &CountProgress));
    EXPECT_EQ(progressCalls, 0);
    EXPECT_FALSE(list->GetGroupFromId(1, U8("http://s/groups"), &data, &CountProgress));
    EXPECT_EQ(progressCalls, 1);
}

TEST_F(ContentAdviceListTest, InvalidatedFingerprintsAreOnesNoEvaluationGives) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& file = AddFile(site, "A");
    Add(file, leaf, 1);
    list->EasyBackgroundAdvice(file, 0, false, {3, 4, 5, 6}, false, false, {});
    EXPECT_EQ((*list)[0].Fingerprint(), (InspectionFingerprint{3, 4, 5, 6}));
    list->InvalidateFingerprints();
    EXPECT_EQ((*list)[0].Fingerprint(), (InspectionFingerprint{0, 1, 1, 1}));
}

TEST_F(ContentAdviceListTest, DestroyingTheListClearsTheRelevantActions) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& file = AddFile(site, "A");
    Add(file, leaf, 1);
    list.reset();
    EXPECT_THAT(managers.actions.calls, ElementsAre("clear"));
}

TEST_F(ContentAdviceListTest, AnEntryOutOfOrderIsRefused) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& file = AddFile(site, "A");
    list->StartFile(file);
    NewAdvice advice;
    EXPECT_THROW(list->AdviceStart(file, 1, 1, advice), AdviceListBadIndex);
    EXPECT_THROW(list->AdviceStart(file, 0, 1, advice), AdviceListBadIndex);
    EXPECT_EQ(list->Count(), 0u);
    // A file's entries stay one run: another file's entry cannot split it.
    MessageFile& other = AddFile(site, "B");
    Add(file, leaf, 1);
    Add(other, leaf, 2);
    list->StartFile(file);
    EXPECT_THROW(list->AdviceStart(file, 2, 2, advice), AdviceListBadIndex);
    EXPECT_EQ(list->Count(), 2u);
}

TEST_F(ContentAdviceListTest, RestoredEntriesAreCompleteAndHandedOverUnlessNoActions) {
    TestSite& actions = AddSite("http://s/actions");
    MessageFile& file = AddFile(actions, "R");
    const std::uint32_t changes = list->ChangeCount();
    list->RestoreAdvice(file, 4, {0, 10}, 0, leaf | MessageFlag::relevant, {1, 2, 3, 4}, 40, false,
                        true);
    list->RestoreAdvice(file, 5, {10, 20}, 0, leaf | MessageFlag::relevant, {}, 50, true, false);
    list->RestoreAdvice(file, 6, {20, 30}, 0, leaf, {}, 60, false, false);
    EXPECT_EQ(list->ChangeCount(), changes + 3);
    EXPECT_EQ((*list)[0].FileIndex(), 4u);
    EXPECT_EQ((*list)[0].Flags(), leaf | MessageFlag::relevant | MessageFlag::complete);
    EXPECT_EQ((*list)[0].Fingerprint(), (InspectionFingerprint{1, 2, 3, 4}));
    // Its analysed date was cleared through its notation.
    ASSERT_NE((*list)[0].GetCachedNotation(), nullptr);
    EXPECT_EQ((*list)[0].GetCachedNotation()->DateAnalyzed(), Instant());
    // The relevant action goes to the manager; the relevant non-action is only marked; the
    // entry that is not relevant waits.
    EXPECT_THAT(managers.actions.calls, ElementsAre("add 0 unchanged"));
    EXPECT_NE((*list)[1].DisplayState() & MessageLocation::relevantActionMark, 0);
    EXPECT_EQ((*list)[2].DisplayState() & MessageLocation::relevantActionMark, 0);
}

TEST_F(ContentAdviceListTest, WhatKeepsANotRelevantActionListed) {
    TestSite& actions = AddSite("http://s/actions");
    MessageFile& file = AddFile(actions, "K");
    // An action state flag 0x1000 hands a not-relevant leaf over.
    storedActionFlags = 0x1000;
    Add(file, leaf, 1);
    EXPECT_THAT(managers.actions.calls, ElementsAre("add 0 unchanged"));
    // A group leader that was relevant once and stopped constrained with status 220.
    storedActionFlags = ActionState::constrained;
    Add(file, 0, 2);                                            // 1
    Add(file, group | MessageFlag::beenRelevant, 3, {0, 0}, 1); // 2: leader
    EXPECT_EQ(managers.actions.calls.size(), 1u);
    {
        NotationReference notation((*list)[2]);
        notation.SetMutable()->GetActionState().m_statusCode = 220;
    }
    list->AddRelevantAction(false, false, (*list)[2], 2, false);
    EXPECT_THAT(managers.actions.calls, ElementsAre("add 0 unchanged", "add 2 unchanged"));
}

TEST_F(ContentAdviceListTest, ReevaluatingASubActionUpdatesItsLeaderToo) {
    TestSite& actions = AddSite("http://s/actions");
    MessageFile& file = AddFile(actions, "L");
    Add(file, 0, 1, {0, 100});        // 0
    Add(file, group, 2, {10, 90}, 0); // 1: leader
    Add(file, group | leaf | MessageFlag::actionContent70 | MessageFlag::applicable, 3, {20, 30},
        1); // 2
    ScriptedEvaluator evaluator;
    evaluator.answer.result.relevant = true;
    evaluator.answer.clearChildApplicability = true;
    list->SetEvaluator(&evaluator);
    GuardResult result;
    result.relevant = false;
    list->UpdateRelevance((*list)[2], 2, result, {}, true);
    EXPECT_THAT(evaluator.evaluated, ElementsAre(1u));
    EXPECT_TRUE((*list)[1].HasFlag(MessageFlag::relevant));
    EXPECT_FALSE((*list)[2].HasFlag(MessageFlag::applicable));
    EXPECT_FALSE((*list)[2].HasFlag(MessageFlag::relevant));
    // Without the request the leader is left alone.
    list->UpdateRelevance((*list)[2], 2, result, {}, false);
    EXPECT_EQ(evaluator.evaluated.size(), 1u);
}

TEST_F(ContentAdviceListTest, CarriedOverEntriesTakeTheFilesBitsAndMarkTheirKind) {
    TestSite& actions = AddSite("http://s/actions");
    MessageFile& file = AddFile(actions, "T");
    NotationHolder holder;
    list->StartFile(file);
    NewAdvice container;
    container.range = {0, 100};
    list->AdviceStart(file, 0, 0, container);
    NewAdvice action;
    action.range = {10, 50};
    action.leaf = true;
    action.urgent = true;
    list->AdviceStart(file, 1, 0, action);
    list->AdviceTransferEnd({.action = true}, holder, 1, 50);
    // A new notation of a leaf: the file's bits, complete, and the action kind in its state.
    EXPECT_EQ((*list)[1].Flags(), leaf | MessageFlag::urgent | MessageFlag::complete);
    EXPECT_EQ((*list)[1].GetRange().end, 50u);
    {
        NotationReference notation((*list)[1]);
        EXPECT_EQ(notation->GetActionState().m_actionFlags & ActionState::contentKindMask,
                  ActionState::actionKind);
    }
    // A container carried over as relevant new-style analysis content: analysis, marked only.
    list->AdviceTransferEnd({.newStyleAnalysis = true}, holder, 0, 100);
    EXPECT_TRUE((*list)[0].HasFlag(MessageFlag::relevant));
    EXPECT_TRUE((*list)[0].HasFlag(MessageFlag::analysis));
    EXPECT_NE((*list)[0].DisplayState() & MessageLocation::relevantActionMark, 0);
    EXPECT_TRUE(managers.actions.calls.empty());
}

struct CountingBudget : CpuBudget {
    void Balance() override { ++balances; }
    int balances = 0;
};

TEST_F(ContentAdviceListTest, FlushDirtyWritesTheSitesChangedNotationsAndYields) {
    TestSite& mine = AddSite("http://s/mine", false);
    TestSite& other = AddSite("http://s/other", false);
    MessageFile& file = AddFile(mine, "M");
    MessageFile& foreign = AddFile(other, "O");
    for (int i = 0; i < 17; ++i)
        Add(file, leaf, i);
    Add(foreign, leaf, 99);
    for (std::uint32_t index : {3u, 16u, 17u})
        (*list)[index].SetUserRead(true);
    CountingBudget budget;
    list->SetCpuBudget(&budget);
    notationWrites.clear();
    list->FlushDirty(mine);
    EXPECT_THAT(notationWrites, ElementsAre("write 3", "write 16"));
    EXPECT_TRUE((*list)[17].GetCachedNotation()->Dirty());
    EXPECT_EQ(budget.balances, 1 + 18 / 8);
}

TEST_F(ContentAdviceListTest, MarkingForAnalysisAndDisplayAndMissingFiles) {
    TestSite& site = AddSite("http://s/a", false);
    MessageFile& file = AddFile(site, "A");
    Add(file, leaf, 1);
    list->MarkForAnalysis(5);
    list->MarkForAnalysis(0);
    EXPECT_TRUE((*list)[0].HasFlag(MessageFlag::userNotify));
    list->SetInDisplay(0, true);
    EXPECT_EQ((*list)[0].DisplayState(), MessageLocation::created | MessageLocation::inDisplay);
    list->SetInDisplay(0, false);
    EXPECT_EQ((*list)[0].DisplayState(), MessageLocation::created);
    EXPECT_FALSE(ContentAdviceList::FilesMissing());
}

} // namespace
