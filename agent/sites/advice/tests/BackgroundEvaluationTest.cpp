// Background evaluation end to end: the pool walks a real site's content files on disk, merges
// new and changed files into the advice list, reads due files through the background receiver
// and evaluates their clauses over a test property whose value and evaluation count the tests
// control; under the C and C.UTF-8 locales.
#include "agent/sites/advice/tests/BackgroundFixture.h"

#include "agent/control/ControlAction.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "relevance/types/core/Boolean.h"

#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/core/Integer.h"

namespace {

using namespace BackgroundTesting;

// The condition the test clauses ask about. It is shared by all tests in the file, so SetUp puts
// it back to 1.
std::int64_t backgroundState = 0;
// Counts evaluations of the property only. Checking a fingerprint reads the state through
// BackgroundStateBytes and leaves this number alone, which lets a test tell a reused result from a
// new evaluation.
int backgroundStateRuns = 0;

integer BackgroundState() {
    ++backgroundStateRuns;
    return integer_of(static_cast<std::uint64_t>(backgroundState));
}

// Has to cover the same variable that BackgroundState returns: a change missing from these bytes
// would leave the fingerprint equal and the old result in use.
void BackgroundStateBytes(Fingerprinter& fingerprint) {
    FingerprintBytewise(fingerprint, backgroundState);
}

// The state is a global dependency: a fingerprint over it can be checked without replaying the
// expression, as side-lining needs.
GlobalDependencyRegistrationBlock& BackgroundStateBlock() {
    // One block for the whole process, registered at the first call; a null Dependency marks it as
    // not yet registered, so later calls skip the registration.
    static GlobalDependencyRegistrationBlock block;
    if (block.Dependency() == nullptr)
        Register_Global_Dependency(&block, GlobalDependencyRegistrationBlock::size,
                                   "zel background state", &BackgroundStateBytes);
    return block;
}

// Names the global block instead of writing the bytes itself, which ties the property's
// fingerprint to the registered dependency.
void BackgroundStateDependency(Fingerprinter& fingerprint) {
    Fingerprint_Global(&fingerprint, &BackgroundStateBlock());
}

// Registered under a singular and a plural name when the program starts; the last argument
// connects evaluations of the property with the dependency above.
const GlobalProperty<integer> backgroundStateProperty("zel background state",
                                                      "zel background states", &BackgroundState,
                                                      &BackgroundStateDependency);

// While set, evaluating "zel background interruption" raises the control manager's hand-back.
bool interruptEvaluation = false;

boolean BackgroundInterruption() {
    // Thrown from inside a clause, so it has to pass through the whole evaluation and the pool
    // before a test can catch it.
    if (interruptEvaluation) throw ControlAction();
    return boolean(true);
}

const GlobalProperty<boolean> backgroundInterruptionProperty("zel background interruption",
                                                             "zel background interruptions",
                                                             &BackgroundInterruption);

// The control manager's interruptions as the advice list tells them.
struct ControlActions final : QuietAdviceControlServices {
    // The pointer form of dynamic_cast gives null for other interruptions, where the reference
    // form would throw.
    bool IsControlAction(const InspectorInterruption& interruption) override {
        return dynamic_cast<const ControlAction*>(&interruption) != nullptr;
    }
};

// A leaf message whose relevance is "zel background state = 1".
std::string StateMessage(std::uint64_t id, const std::string& extra = "") {
    std::vector<std::string> headers = {"Content-Type: text/plain",
                                        "X-Dravin-ID: " + std::to_string(id),
                                        "X-Relevant-When: zel background state = 1"};
    // The extra header comes after the relevance clause, so it does not disturb the order of id
    // and clause.
    if (!extra.empty()) headers.push_back(extra);
    return Message(headers);
}

// The tests drive the pool by hand: RunPass for a pass, or DoBackgroundAdviceEvaluation with a
// zero budget for one small step. They then judge by the flags of a file's entries, the debug log
// and the evaluation count.
class BackgroundEvaluation : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // With state 1 a StateMessage is relevant; a test that needs the opposite sets another
        // value before its pass.
        backgroundState = 1;
        backgroundStateRuns = 0;
    }
    // The next pass finds every file due: time moves on and content changed.
    static void NextPassDue() {
        // The order matters: the change is stamped after the long advance, so it lies after the
        // previous pass, and the clock then moves one unit more, so it also lies before the next
        // pass.
        Advance(TimeInterval(3'000'000));
        EasyBackgroundReceiver::UpdateChangeTime();
        Advance(TimeInterval(1));
    }
};

// ---- The background receiver ----

TEST_P(BackgroundEvaluation, ATargetingClassMakesTheNextClauseTheTargetClause) {
    Site* site = MakeSite("targets", false);
    const std::string classify = "X-Classify-Subsequent-Relevance: ";
    // The false clause stands under Targeting and the true one under Applicability, so the file
    // comes out not relevant only if the first clause has its say.
    MessageFile* blocked = AddFile(
        *site, "blocked",
        Message({"Content-Type: text/plain", classify + "Targeting", "X-Relevant-When: false",
                 classify + "Applicability", "X-Relevant-When: true"}));
    MessageFile* targeted = AddFile(
        *site, "targeted",
        Message({"Content-Type: text/plain", classify + "Targeting", "X-Relevant-When: true",
                 classify + "Applicability", "X-Relevant-When: true"}));
    // "Sometimes" comes between the Targeting header and the false clause. Had it reset the class,
    // the clause would no longer count as the target clause.
    MessageFile* unknownWord = AddFile(
        *site, "unknown",
        Message({"Content-Type: text/plain", classify + "Targeting", classify + "Sometimes",
                 "X-Relevant-When: false", classify + "Applicability", "X-Relevant-When: true"}));
    RunPass();
    ASSERT_EQ(EntriesOf(*blocked).size(), 1u);
    EXPECT_FALSE(EntriesOf(*blocked)[0]->HasFlag(MessageFlag::relevant));
    EXPECT_FALSE(EntriesOf(*blocked)[0]->HasFlag(MessageFlag::beenTargeted));
    ASSERT_EQ(EntriesOf(*targeted).size(), 1u);
    EXPECT_TRUE(EntriesOf(*targeted)[0]->HasFlag(MessageFlag::relevant));
    EXPECT_TRUE(EntriesOf(*targeted)[0]->HasFlag(MessageFlag::beenTargeted));
    // An unknown class word leaves the previous class: the false clause still targets.
    ASSERT_EQ(EntriesOf(*unknownWord).size(), 1u);
    EXPECT_FALSE(EntriesOf(*unknownWord)[0]->HasFlag(MessageFlag::relevant));
}

TEST_P(BackgroundEvaluation, AWrongIdIsCorrectedAndLogged) {
    Site* site = MakeSite("ids", false);
    MessageFile* file = AddFile(*site, "one", StateMessage(42));
    RunPass();
    ASSERT_EQ(EntriesOf(*file).size(), 1u);
    // A matching id must not be logged, otherwise the check at the end would prove nothing.
    EXPECT_FALSE(Logged("Corrected DravinID"));
    // Spoils only the entry in memory; the file still says 42, and the next reading compares the
    // two.
    EntriesOf(*file)[0]->SetDravinID(7);
    NextPassDue();
    RunPass();
    EXPECT_EQ(EntriesOf(*file)[0]->DravinID(), 42u);
    EXPECT_TRUE(Logged("Corrected DravinID from 7 to 42"));
}

TEST_P(BackgroundEvaluation, ANonRelevantTopDigestEndsTheFileAndClearsEveryEntry) {
    Site* site = MakeSite("digests", false);
    // The second argument holds the headers of the digest itself, so the container has an id and a
    // clause of its own. It becomes entry 0 and its three parts entries 1 to 3.
    const std::string text = Digest(
        {StateMessage(1), Message({"Content-Type: text/plain", "X-Dravin-ID: 2"}), StateMessage(3)},
        {"X-Dravin-ID: 9", "X-Relevant-When: zel background state = 1"});
    MessageFile* file = AddFile(*site, "digest", text);
    RunPass();
    std::vector<MessageLocation*> entries = EntriesOf(*file);
    ASSERT_EQ(entries.size(), 4u);
    // Message 2 carries no clause and still counts as relevant, so in the second pass it can lose
    // the flag only through its container.
    for (MessageLocation* entry : entries)
        EXPECT_TRUE(entry->HasFlag(MessageFlag::relevant)) << entry->DravinID();

    backgroundState = 0;
    NextPassDue();
    // Counted from here, the number speaks of the second pass alone. Evaluating every clause would
    // give 3: the digest's, message 1's and message 3's.
    backgroundStateRuns = 0;
    RunPass();
    entries = EntriesOf(*file);
    ASSERT_EQ(entries.size(), 4u);
    for (MessageLocation* entry : entries)
        EXPECT_FALSE(entry->HasFlag(MessageFlag::relevant)) << entry->DravinID();
    // Only the digest's clause ran: the file ended there.
    EXPECT_EQ(backgroundStateRuns, 1);
}

TEST_P(BackgroundEvaluation, AnEmptyContainerDoesNotAdoptTheMessagesAfterIt) {
    Site* site = MakeSite("empty", false);
    // The inner digest has no parts: it ends where the outer boundary comes.
    const std::string text =
        "Content-Type: multipart/digest; boundary=\"x\"\r\n\r\n"
        "--x\r\nContent-Type: multipart/digest; boundary=\"y\"\r\n\r\nno parts\r\n"
        "--x\r\nContent-Type: text/plain\r\nX-Dravin-ID: 7\r\n\r\nafter\r\n"
        "--x--\r\n";
    MessageFile* file = AddFile(*site, "empty", text);
    RunPass();
    const std::vector<MessageLocation*> entries = EntriesOf(*file);
    // In file order the entries are the outer digest, the inner digest and the text message after
    // it.
    ASSERT_EQ(entries.size(), 3u);
    // The distance counts entries backwards: 1 - 1 and 2 - 2 both lead to entry 0. A distance of 1
    // for the last entry would make the empty inner digest its parent.
    EXPECT_EQ(entries[1]->ParentDistance(), 1u);
    EXPECT_EQ(entries[2]->ParentDistance(), 2u) << "the outer digest is the parent";
    EXPECT_EQ(entries[0]->GetRange().end, text.size());
    // Follows each entry to its parent and checks that the parent's byte range encloses it, which
    // a wrong parent or a range closed too early would break.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const MessageLocation& parent = *entries[i - entries[i]->ParentDistance()];
        EXPECT_LE(parent.Start(), entries[i]->Start());
        EXPECT_LE(entries[i]->GetRange().end, parent.GetRange().end);
    }
}

TEST_P(BackgroundEvaluation, AnUnchangedFingerprintKeepsTheGuardsResult) {
    Site* site = MakeSite("prints", false);
    MessageFile* file = AddFile(*site, "one", StateMessage(5));
    RunPass();
    ASSERT_EQ(EntriesOf(*file).size(), 1u);
    EXPECT_TRUE(EntriesOf(*file)[0]->HasFlag(MessageFlag::relevant));
    // The count after the first pass is the base line. It is only required to be positive, so the
    // test does not depend on how often a first evaluation asks the property.
    const int runs = backgroundStateRuns;
    EXPECT_GT(runs, 0);

    NextPassDue();
    RunPass();
    EXPECT_EQ(backgroundStateRuns, runs) << "the fingerprint showed nothing changed";
    EXPECT_TRUE(EntriesOf(*file)[0]->HasFlag(MessageFlag::relevant));

    // 2 makes "zel background state = 1" false and changes the fingerprint's bytes, so the clause
    // has to be evaluated again.
    backgroundState = 2;
    NextPassDue();
    RunPass();
    EXPECT_GT(backgroundStateRuns, runs);
    EXPECT_FALSE(EntriesOf(*file)[0]->HasFlag(MessageFlag::relevant));
}

// A digest of `count` messages, large enough to need several 1024-byte chunks.
std::string LargeDigest(int count) {
    std::vector<std::string> parts;
    // Ids start at 1, and the padding of 150 letters makes a 1024-byte chunk hold only a few
    // messages.
    for (int i = 1; i <= count; ++i)
        parts.push_back(StateMessage(i, "X-Padding: " + std::string(150, 'p')));
    return Digest(parts);
}

TEST_P(BackgroundEvaluation, AResumedPassEvaluatesNothingBeforeTheOffsetAndLogsOnce) {
    Site* site = MakeSite("resume", false);
    MessageFile* file = AddFile(*site, "big", LargeDigest(12));
    RunPass();
    // The digest itself and its 12 messages.
    ASSERT_EQ(EntriesOf(*file).size(), 13u);

    // The next pass stops after its first chunk.
    backgroundState = 2;
    NextPassDue();
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero()); // starts the pass
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero()); // one chunk
    const int evaluatedBeforeStop = backgroundStateRuns;
    Pool().StopIdle();
    // StopIdle has recorded how far the reading came; an offset above 0 shows that the stop fell
    // inside the file and not before it.
    const std::uint32_t offset = Pool().GetResumeState().Active().offset;
    ASSERT_GT(offset, 0u);
    Pool().StartIdle();

    backgroundStateRuns = 0;
    // The log keeps growing, so its present length serves to cut out what the resumed pass adds.
    const std::string before = DebugLog();
    RunPass();
    const std::string resumed = DebugLog().substr(before.size());
    // Every message that ended before the offset was evaluated in the first part of the pass;
    // the resumed part evaluated only the rest.
    int after = 0;
    // Entries that start behind the offset are the ones still to be read. The digest starts the
    // file and so is not among them, and having no clause it would not raise the count either.
    for (MessageLocation* entry : EntriesOf(*file))
        if (entry->Start() > offset) ++after;
    EXPECT_EQ(backgroundStateRuns, after);
    EXPECT_LT(after, 12);
    EXPECT_GT(evaluatedBeforeStop, 0);
    std::size_t count = 0;
    // The searched text also begins the separate lines about the site and the file. Those are told
    // apart by 28 characters, the length of "Evaluation resuming at site:", and only the remaining
    // line is counted.
    for (std::size_t at = resumed.find("Evaluation resuming at "); at != std::string::npos;
         at = resumed.find("Evaluation resuming at ", at + 1))
        if (resumed.compare(at, 28, "Evaluation resuming at site:") != 0 &&
            resumed.compare(at, 28, "Evaluation resuming at file:") != 0)
            ++count;
    EXPECT_EQ(count, 1u) << resumed;
    // The digest has no id and no clause, so it may stay relevant. Each message with an id must
    // have lost the flag, whether it was read before or after the stop.
    for (MessageLocation* entry : EntriesOf(*file))
        EXPECT_TRUE(entry->DravinID() == 0 || !entry->HasFlag(MessageFlag::relevant));
}

// One row of the table below: the headers added to an action message and the three flags its entry
// must show after a single pass. `what` names the row in a failure report.
struct ActionCase {
    const char* what;
    std::vector<std::string> headers;
    bool relevant;
    bool expired;
    bool applicable;
};

TEST_P(BackgroundEvaluation, ActionContentExpiresAndGroupEndsNeverApply) {
    const std::string c70 = "X-Tarnel-Minimum-Required-Client-Version: 7.0.0.0";
    const std::string classify = "X-Classify-Subsequent-Relevance: ";
    // In the expiration rows a false clause expires the action even though its applicability
    // clause is true, while a true one lets it apply. The group start row has a true clause as
    // well and still gets none of the three flags.
    const std::vector<ActionCase> cases = {
        {"applicable action", {c70, "X-Relevant-When: true"}, true, false, true},
        {"expiration clause false",
         {c70, classify + "Expiration", "X-Relevant-When: false", classify + "Applicability",
          "X-Relevant-When: true"},
         false,
         true,
         false},
        {"expiration clause true",
         {c70, classify + "Expiration", "X-Relevant-When: true", classify + "Applicability",
          "X-Relevant-When: true"},
         true,
         false,
         true},
        {"end time passed",
         {c70, "Action-End-Time: Fri, 01 Jan 2010 00:00:00 +0000", "Action-Use-UTC: 1",
          "X-Relevant-When: true"},
         false,
         true,
         false},
        {"group start action",
         {"X-Action-Component-Type: Group StartAction", "X-Relevant-When: true"},
         false,
         false,
         false},
    };
    // Passing true makes this an action site; the tests on ordinary content pass false.
    Site* site = MakeSite("actions", true);
    std::vector<MessageFile*> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> headers = {"Content-Type: text/plain",
                                            "X-Dravin-ID: " + std::to_string(i + 1)};
        // The row's headers are appended in their own order, because a class header governs the
        // clauses that come after it.
        headers.insert(headers.end(), cases[i].headers.begin(), cases[i].headers.end());
        files.push_back(AddFile(*site, "action" + std::to_string(i), Message(headers)));
    }
    RunPass();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The files were added in the order of the table, so index i leads from a row to its file.
        const std::vector<MessageLocation*> entries = EntriesOf(*files[i]);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->HasFlag(MessageFlag::relevant), cases[i].relevant);
        EXPECT_EQ(entries[0]->HasFlag(MessageFlag::expired), cases[i].expired);
        EXPECT_EQ(entries[0]->HasFlag(MessageFlag::applicable), cases[i].applicable);
    }
}

TEST_P(BackgroundEvaluation, AnApplicableSubActionMakesItsWaitingGroupRelevant) {
    Site* site = MakeSite("groups", true);
    const std::string c70 = "X-Tarnel-Minimum-Required-Client-Version: 7.0.0.0";
    // Put together by hand because the container needs its group header, version and clause in its
    // own headers, ahead of the first boundary.
    const std::string text =
        "Content-Type: multipart/digest; boundary=\"g\"\r\n"
        "X-Action-Component-Type: Group Header\r\n" +
        c70 +
        "\r\nX-Dravin-ID: 20\r\n"
        "X-Relevant-When: true\r\n\r\n"
        "--g\r\n" +
        Message({"Content-Type: text/plain", "X-Action-Component-Type: Group SubAction", c70,
                 "X-Dravin-ID: 21", "X-Relevant-When: zel background state = 1"}) +
        "--g--\r\n";
    MessageFile* file = AddFile(*site, "group", text);
    RunPass();
    std::vector<MessageLocation*> entries = EntriesOf(*file);
    // Entry 0 is the group and entry 1 its only member, so the member is read later and its result
    // has to travel back to an earlier entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0]->HasFlag(MessageFlag::multiActionGroup));
    EXPECT_TRUE(entries[1]->HasFlag(MessageFlag::relevant));
    EXPECT_TRUE(entries[1]->HasFlag(MessageFlag::applicable));
    EXPECT_TRUE(entries[0]->HasFlag(MessageFlag::relevant)) << "the member made its group relevant";
}

TEST_P(BackgroundEvaluation, AClauseThatFailsToEvaluateIsNotRelevantAndKeepsTheFile) {
    Site* site = MakeSite("errors", false);
    // "1 +" does not parse, while "text" evaluates well but gives a string. The healthy third
    // message shows that the reading goes on behind both failures.
    const std::string text = Digest(
        {Message({"Content-Type: text/plain", "X-Dravin-ID: 1", "X-Relevant-When: 1 +"}),
         Message({"Content-Type: text/plain", "X-Dravin-ID: 2", "X-Relevant-When: \"text\""}),
         StateMessage(3)});
    MessageFile* file = AddFile(*site, "errors", text);
    RunPass();
    // A second pass, so that a file given up because of the first one would show here.
    RunPass();
    EXPECT_FALSE(Logged("problematic of errors"));
    const std::vector<MessageLocation*> entries = EntriesOf(*file);
    ASSERT_EQ(entries.size(), 4u);
    // The digest is entry 0 and the ids count from 1, so here the index equals the id.
    EXPECT_FALSE(entries[1]->HasFlag(MessageFlag::relevant)) << "a parse error";
    EXPECT_FALSE(entries[2]->HasFlag(MessageFlag::relevant)) << "not a boolean";
    EXPECT_TRUE(entries[3]->HasFlag(MessageFlag::relevant));
    EXPECT_FALSE(file->SideLined());
}

TEST_P(BackgroundEvaluation, AnEvaluationContextSwitchesAndRestoresTheSiteAndIndex) {
    Site* site = MakeSite("contexts", false);
    const SiteMap* before = SiteMapHolder::GetCurrentSite();
    // 7 and false differ from the 3 and true used below, so both the switch and the way back can
    // be seen.
    List().SetCurrentEvaluationIndex(7);
    List().SetEvaluatingRelevance(false);
    {
        // The object's lifetime is the switch: its constructor sets site, index and evaluating
        // flag, and the end of the block puts the former values back.
        const NewEvaluationContext context(site->SiteMapEntry(), 3, true);
        EXPECT_EQ(SiteMapHolder::GetCurrentSite(), site->SiteMapEntry());
        EXPECT_EQ(List().CurrentEvaluationIndex(), 3u);
        EXPECT_TRUE(List().EvaluatingRelevance());
        {
            const std::string unknown = "http://relay:52311/cgi-bin/nowhere";
            const NewEvaluationContext byURL(
                ConstData(reinterpret_cast<const std::uint8_t*>(unknown.data()),
                          reinterpret_cast<const std::uint8_t*>(unknown.data()) + unknown.size()));
            // No site has this URL, so the current site becomes null and does not stay the one of
            // the enclosing context.
            EXPECT_EQ(SiteMapHolder::GetCurrentSite(), nullptr);
            EXPECT_EQ(List().CurrentEvaluationIndex(), 3u) << "the URL form keeps the index";
        }
        // The inner context returns to what it found, which is the outer context's site and not
        // the one from before both.
        EXPECT_EQ(SiteMapHolder::GetCurrentSite(), site->SiteMapEntry());
    }
    EXPECT_EQ(SiteMapHolder::GetCurrentSite(), before);
    EXPECT_EQ(List().CurrentEvaluationIndex(), 7u);
    EXPECT_FALSE(List().EvaluatingRelevance());
    // The test turned this off itself above, and the contexts restore only what they found, so it
    // has to be turned on again by hand.
    List().SetEvaluatingRelevance(true);
}

// ---- The pool ----

TEST_P(BackgroundEvaluation, NothingRunsWhileAStopIsOutstanding) {
    Site* site = MakeSite("stops", false);
    MessageFile* file = AddFile(*site, "one", StateMessage(1));
    // Stops are counted: two stops and one start leave one outstanding, and only the second start
    // lets the pool go on.
    Pool().StopIdle();
    Pool().StopIdle();
    Pool().StartIdle();
    EXPECT_TRUE(Pool().BackGroundAdviceEvaluationStopped());
    // Even the greatest time budget must not start a pass here; an entry for the file would show
    // that its merge had begun.
    for (int i = 0; i < 5; ++i)
        Pool().DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
    EXPECT_TRUE(EntriesOf(*file).empty());
    Pool().StartIdle();
    EXPECT_FALSE(Pool().BackGroundAdviceEvaluationStopped());
    RunPass();
    EXPECT_EQ(EntriesOf(*file).size(), 1u);
}

TEST_P(BackgroundEvaluation, TheMainLoopsIdleInterruptorStopsThePool) {
    AdvicePoolIdleControl control;
    IdleInterruptor::SetIdleEvaluation(&control);
    {
        // Holds the stop for as long as it lives; leaving the block releases it.
        const IdleInterruptor interruptor;
        EXPECT_TRUE(Pool().BackGroundAdviceEvaluationStopped());
    }
    EXPECT_FALSE(Pool().BackGroundAdviceEvaluationStopped());
    // The installed pointer leads to a local object, so it is cleared before that object goes out
    // of scope.
    IdleInterruptor::SetIdleEvaluation(nullptr);
}

TEST_P(BackgroundEvaluation, AControlActionRecordsTheResumePointAndTravelsOn) {
    ControlActions control;
    // Replaces the quiet services so that the pool can recognise a ControlAction. The pointer is
    // to a local object, which is why the quiet ones are installed again at the end.
    AdviceControlServices::Install(&control);
    Site* site = MakeSite("handback", false);
    MessageFile* file = AddFile(*site, "one",
                                Message({"Content-Type: text/plain", "X-Dravin-ID: 1",
                                         "X-Relevant-When: zel background interruption"}));
    interruptEvaluation = true;
    const std::string before = DebugLog();
    EXPECT_THROW(RunPass(), ControlAction);
    // Cleared before the next pass, where the same clause would otherwise throw again and the file
    // would not get its result.
    interruptEvaluation = false;
    // The search starts at the former end of the log, so an earlier line with the same words
    // cannot satisfy it.
    EXPECT_NE(DebugLog().find("Evaluation stopped, saving site and file", before.size()),
              std::string::npos);
    EXPECT_EQ(Pool().GetResumeState().Active().site, site);
    // The interruption must not leave a stop outstanding, since no StartIdle follows to release
    // it.
    EXPECT_FALSE(Pool().BackGroundAdviceEvaluationStopped());
    RunPass();
    RunPass();
    ASSERT_EQ(EntriesOf(*file).size(), 1u);
    EXPECT_TRUE(EntriesOf(*file)[0]->HasFlag(MessageFlag::relevant));
    InstallQuietAdviceControl();
}

TEST_P(BackgroundEvaluation, TwoStopsRecordTheResumePointOnce) {
    Site* site = MakeSite("twice", false);
    AddFile(*site, "big", LargeDigest(12));
    // The first step starts the pass and the second takes one chunk, so the stop meets a walk that
    // is under way.
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    const std::string before = DebugLog();
    Pool().StopIdle();
    const ResumePoint first = Pool().GetResumeState().Active();
    // A stop within a stop finds the walk already halted. Recording again would log a second line
    // and could replace the good resume point.
    Pool().StopIdle();
    const std::string text = DebugLog().substr(before.size());
    std::size_t saves = 0;
    for (std::size_t at = text.find("Evaluation stopped, saving site and file");
         at != std::string::npos;
         at = text.find("Evaluation stopped, saving site and file", at + 1))
        ++saves;
    EXPECT_EQ(saves, 1u) << text;
    EXPECT_EQ(Pool().GetResumeState().Active().site, first.site);
    EXPECT_EQ(Pool().GetResumeState().Active().offset, first.offset);
    // One start for each stop, so that the pool is left running.
    Pool().StartIdle();
    Pool().StartIdle();
}

TEST_P(BackgroundEvaluation, ABudgetOfZeroReadsOneChunkAndNeverRereadsTheFile) {
    Site* site = MakeSite("chunks", false);
    const std::string text = LargeDigest(20);
    // More than three chunks are needed, otherwise a single step could not be told from reading
    // the whole file.
    ASSERT_GT(text.size(), 3 * 1024u);
    MessageFile* file = AddFile(*site, "big", text);
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero()); // starts the pass
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero()); // merges one chunk
    const std::size_t afterOneChunk = EntriesOf(*file).size();
    EXPECT_GT(afterOneChunk, 0u);
    EXPECT_LT(afterOneChunk, 8u) << "about 1024 bytes of 200-byte messages";
    EXPECT_TRUE(Pool().MergeInProgress());
    int steps = 0;
    // The limit of 100 steps turns a walk that never comes round into a failed check instead of a
    // hang.
    while (!Pool().BackGroundAdviceEvaluationAtFirstSite() && steps < 100) {
        Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
        ++steps;
    }
    // A merge and a read, chunk by chunk; every message evaluated once.
    EXPECT_GE(steps, 2 * static_cast<int>(text.size() / 1024));
    EXPECT_EQ(EntriesOf(*file).size(), 21u);
    // The digest has no clause, so 20 messages give 20 evaluations; reading a chunk twice would
    // push the number higher.
    EXPECT_EQ(backgroundStateRuns, 20);
}

TEST_P(BackgroundEvaluation, DueFilesAreReadAndChangedFilesMergedAgain) {
    Site* site = MakeSite("changes", false);
    MessageFile* file = AddFile(*site, "one", StateMessage(1));
    RunPass();
    ASSERT_EQ(EntriesOf(*file).size(), 1u);

    NextPassDue();
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    // The file is due but its content is the same, so the step goes straight to reading its
    // clauses and starts no merge.
    EXPECT_EQ(Pool().Evaluation()->CurrentState(), BackgroundAdviceEvaluation::reading);
    RunPass();

    // The spaces change the file's length and also push it past one 1024-byte chunk, so a single
    // step cannot finish the merge and it can be seen in progress.
    Rewrite(*file, StateMessage(1) + std::string(3000, ' '));
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    EXPECT_TRUE(Pool().MergeInProgress());
    EXPECT_TRUE(Logged("BackgroundAdviceEvaluation::StartFileLoop noticed changes to one"));
    EXPECT_TRUE(EntriesOf(*file).empty()) << "dropped before the merge";
    RunPass();
    // Merged anew, the message has one entry and not two, and the trailing spaces add none.
    EXPECT_EQ(EntriesOf(*file).size(), 1u);
}

TEST_P(BackgroundEvaluation, UnprocessedFilesAreReadWhenNotDueUntilTheirFourthStart) {
    Site* site = MakeSite("unprocessed", false);
    MessageFile* file = AddFile(*site, "one", StateMessage(1));
    RunPass();
    // Not due (no change since), but unprocessed: read.
    Advance(TimeInterval(5'000'000));
    // The clock moved without a change being stamped, so only this mark can get the file read.
    file->SetUnprocessed(true);
    std::string before = DebugLog();
    RunPass();
    EXPECT_NE(DebugLog().find("Evaluate unprocessed file unprocessed/one", before.size()),
              std::string::npos);
    EXPECT_FALSE(file->Unprocessed()) << "its pass ended";

    // At its fourth start it is an ordinary file: not due, not read.
    file->SetUnprocessed(true);
    // Three starts are counted by hand, which makes the start within the next pass the fourth.
    for (int i = 0; i < 3; ++i)
        file->CountUnprocessedStart();
    Advance(TimeInterval(5'000'000));
    before = DebugLog();
    RunPass();
    EXPECT_FALSE(file->Unprocessed());
    // Looks for any evaluation line added since `before`. Lines that say "Evaluation" do not
    // match, as they differ in the last letter of the searched word.
    EXPECT_EQ(DebugLog().find("Evaluate", before.size()), std::string::npos);
}

TEST_P(BackgroundEvaluation, AStopDuringAMergeDropsTheEntriesAndMergesAgain) {
    Site* site = MakeSite("cut", false);
    MessageFile* file = AddFile(*site, "big", LargeDigest(12));
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    // Makes sure that the stop falls into a half-done merge that already has entries to drop.
    ASSERT_TRUE(Pool().MergeInProgress());
    ASSERT_FALSE(EntriesOf(*file).empty());
    Pool().StopIdle();
    EXPECT_TRUE(Logged("BackgroundAdviceEvaluation::Stop file merge big"));
    EXPECT_TRUE(EntriesOf(*file).empty());
    EXPECT_FALSE(Pool().MergeInProgress());
    // The file now has no entries, so the following passes have to merge it from its beginning.
    Pool().StartIdle();
    RunPass();
    RunPass();
    // Exactly the digest and its 12 messages: entries kept from the cut merge would make it more.
    EXPECT_EQ(EntriesOf(*file).size(), 13u);
}

TEST_P(BackgroundEvaluation, AfterADayEveryEntryIsEvaluatedAgain) {
    Site* site = MakeSite("lifetime", false);
    MessageFile* file = AddFile(*site, "one", StateMessage(1));
    RunPass();
    NextPassDue();
    RunPass();
    // Taken after two passes, so that the next one can show that an unchanged fingerprint alone
    // adds no evaluation.
    const int runs = backgroundStateRuns;
    NextPassDue();
    RunPass();
    EXPECT_EQ(backgroundStateRuns, runs) << "reused within the day";
    // A minute more than a day, to be clearly past the limit. The state is not touched in this
    // test, so the fingerprint still holds and only the age of the result can bring the new
    // evaluation.
    Advance(TimeInterval::Day() + TimeInterval::Minute());
    NextPassDue();
    RunPass();
    EXPECT_GT(backgroundStateRuns, runs);
    EXPECT_TRUE(EntriesOf(*file)[0]->HasFlag(MessageFlag::relevant));
}

TEST_P(BackgroundEvaluation, AResumePointWhoseFileChangedStartsAtTheFirstFile) {
    Site* site = MakeSite("moved", false);
    MessageFile* file = AddFile(*site, "big", LargeDigest(12));
    RunPass();
    NextPassDue();
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    Pool().StopIdle();
    // The resume point must name this file, or rewriting it would not put the resuming to the
    // test.
    ASSERT_EQ(Pool().GetResumeState().Active().file, file);
    // One message more changes the file's length, so the recorded offset no longer belongs to the
    // text on disk.
    Rewrite(*file, LargeDigest(13));
    Pool().StartIdle();
    RunPass();
    EXPECT_NE(DebugLog().find("Evaluation resuming, Saved file not found or changed, resuming at "
                              "start of file loop"),
              std::string::npos);
    RunPass();
    // The digest and 13 messages: the new text was merged whole and not from the old offset on.
    EXPECT_EQ(EntriesOf(*file).size(), 14u);
}

TEST_P(BackgroundEvaluation, AVanishedFileTakesTheProblematicWay) {
    Site* site = MakeSite("vanish", false);
    MessageFile* file = AddFile(*site, "gone", StateMessage(1));
    MessageFile* kept = AddFile(*site, "kept", StateMessage(2));
    RunPass();
    ASSERT_EQ(EntriesOf(*file).size(), 1u);
    ::unlink(reinterpret_cast<const char*>(file->Location().LibPath().begin()));
    // The file object still belongs to the site when the next pass reaches it; only the file on
    // disk is gone.
    NextPassDue();
    RunPass();
    EXPECT_TRUE(EntriesOf(*file).empty());
    // The neighbour in the same site shows that the failure stays with the one file.
    EXPECT_EQ(EntriesOf(*kept).size(), 1u);
}

TEST_P(BackgroundEvaluation, AFileThatShrinksOrVanishesMidPassTakesTheProblematicWay) {
    for (const bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "vanishes" : "shrinks");
        // Each round has a site of its own, as both share the fixture and the pool.
        Site* site = MakeSite(vanish ? "midvanish" : "midshrink", false);
        MessageFile* file = AddFile(*site, "big", LargeDigest(12));
        RunPass();
        ASSERT_EQ(EntriesOf(*file).size(), 13u);
        NextPassDue();
        // Steps on until the walk stands in this file. Other sites may come first, so the number
        // of steps is not fixed, and 50 bounds the search.
        for (int i = 0; i < 50 && Pool().Evaluation()->CurrentFile() != file; ++i)
            Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
        ASSERT_EQ(Pool().Evaluation()->CurrentFile(), file) << "cut in the middle of the file";
        ASSERT_EQ(Pool().Evaluation()->CurrentState(), BackgroundAdviceEvaluation::reading);
        const std::string path = reinterpret_cast<const char*>(file->Location().LibPath().begin());
        // Removal takes the file away between two chunks. Truncation leaves 1500 bytes, which is
        // more than one 1024-byte chunk and less than two, so the text ends earlier than its
        // entries say.
        if (vanish)
            ::unlink(path.c_str());
        else
            ASSERT_EQ(::truncate(path.c_str(), 1500), 0);
        RunPass();
        // Either line will do: the failure may be met while reading on or when the file is started
        // again.
        EXPECT_TRUE(Logged("BackgroundAdviceEvaluation::ReadSome doing problematic of big") ||
                    Logged("BackgroundAdviceEvaluation::StartFileLoop exception making "
                           "problematic of big"));
        // Only a vanished file has to lose its entries; a shortened one still has text that can be
        // merged again.
        EXPECT_TRUE(!vanish || EntriesOf(*file).empty());
        // Without this the first round's line could satisfy the log check of the second.
        m_log.clear();
    }
}

TEST_P(BackgroundEvaluation, AMalformedEvaluationPeriodFailsTheFileAndLosesNothingElse) {
    Site* site = MakeSite("periods", false);
    // "x" is no period, so the message fails while it is read, although its relevance clause is in
    // order.
    MessageFile* bad = AddFile(*site, "bad", StateMessage(1, "X-Relevance-Evaluation-Period: x"));
    MessageFile* good = AddFile(*site, "good", StateMessage(2));
    RunPass();
    EXPECT_TRUE(Logged("BackgroundAdviceEvaluation::ReadSome doing problematic of bad"));
    EXPECT_TRUE(EntriesOf(*bad).empty());
    // One pass was enough for the good file, so the failure before it did not end the walk.
    ASSERT_EQ(EntriesOf(*good).size(), 1u);
    EXPECT_TRUE(EntriesOf(*good)[0]->HasFlag(MessageFlag::relevant));
}

// ---- Side-lining and the computer-id optimisation ----

// A file whose one message is not relevant, with a fingerprint on the test property.
std::string FalseStateFile() {
    // The message is not relevant only while the state is something other than 1, so the callers
    // set the state to 0 before the pass.
    return StateMessage(1);
}

TEST_P(BackgroundEvaluation, AFileShownNotToApplyIsSideLined) {
    Site* site = MakeSite("aside", false);
    backgroundState = 0;
    MessageFile* file = AddFile(*site, "one", FalseStateFile());
    RunPass();
    EXPECT_TRUE(file->SideLined());
    // A side-lined file keeps no entries; what remains is the fingerprint by which later passes
    // decide whether it may stay aside.
    EXPECT_TRUE(EntriesOf(*file).empty());
    EXPECT_TRUE(Logged("BackgroundAdviceEvaluation::FinishDataLoop side line file one"));
    // It stays aside while its fingerprint holds, and comes back when the state changes.
    RunPass();
    EXPECT_TRUE(file->SideLined());
    backgroundState = 1;
    // The walk gets two passes to bring the file back: its changed fingerprint has to be noticed
    // and its entries merged and evaluated anew.
    RunPass();
    RunPass();
    EXPECT_FALSE(file->SideLined());
    ASSERT_EQ(EntriesOf(*file).size(), 1u);
    EXPECT_TRUE(EntriesOf(*file)[0]->HasFlag(MessageFlag::relevant));
}

TEST_P(BackgroundEvaluation, OnlyAnActionSiteDeletesAFileTargetedAtTheComputerId) {
    // Learn the fingerprint bits of the file's one dependency.
    Site* other = MakeSite("others", false);
    backgroundState = 0;
    MessageFile* aside = AddFile(*other, "one", FalseStateFile());
    RunPass();
    ASSERT_TRUE(aside->SideLined());
    ASSERT_EQ(aside->GetSideLinedState().Count(), 1u);
    // Read from the side-lined file and not written down as a number, so the test does not depend
    // on how the bits are computed.
    const std::uint32_t bits = aside->GetSideLinedState().GetInspectionFingerprint(0).bits;
    ASSERT_NE(bits, 0u);
    // From now on the test property's dependency passes for the computer id. The lambda copies the
    // bits, so it does not depend on this local variable.
    BackgroundAdviceEvaluation::SetComputerIDEvaluatorForTests([bits] { return bits; });

    Site* actions = MakeSite("actionsite", true);
    // The content is the same as in the other site; only the kind of site differs, and that
    // decides between deleting and side-lining.
    MessageFile* file = AddFile(*actions, "targeted", FalseStateFile());
    const std::string path = reinterpret_cast<const char*>(file->Location().LibPath().begin());
    RunPass();
    RunPass();
    struct stat info {};
    EXPECT_NE(::stat(path.c_str(), &info), 0) << "deleted";
    // The file has to go from the disk and from the site's list, and be remembered as omitted.
    EXPECT_EQ(actions->FindMessageFile(FileLocation(StdToUTF8Ref(path))), nullptr);
    EXPECT_TRUE(actions->m_omittedFiles.IsOmittedFile(FileName(U8("targeted"))));
    EXPECT_TRUE(Logged("BackgroundAdviceEvaluation NonTargetedFile optimization of "));
    // The other site's file stays side-lined.
    EXPECT_TRUE(aside->SideLined());
}

TEST_P(BackgroundEvaluation, UnknownComputerIdBitsNeverDeleteAFile) {
    // The evaluation of the computer id fails: its bits stay 0. A file whose one fingerprint has
    // a third word of 0 (a constant clause) must be side-lined, not deleted.
    BackgroundAdviceEvaluation::SetComputerIDEvaluatorForTests(
        []() -> std::uint32_t { throw DebuggableException(); });
    // An action site on purpose, the kind in which a file can be deleted, so that keeping it here
    // is due to the unknown bits alone.
    Site* actions = MakeSite("actionsite", true);
    MessageFile* file =
        AddFile(*actions, "constant",
                Message({"Content-Type: text/plain", "X-Dravin-ID: 3", "X-Relevant-When: false"}));
    const std::string path = reinterpret_cast<const char*>(file->Location().LibPath().begin());
    RunPass();
    RunPass();
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << "the file was deleted";
    // An ASSERT, because the next line reads through `file`, which may no longer exist if the site
    // has dropped it.
    ASSERT_EQ(actions->FindMessageFile(FileLocation(StdToUTF8Ref(path))), file);
    EXPECT_TRUE(file->SideLined());
    EXPECT_FALSE(actions->m_omittedFiles.IsOmittedFile(FileName(U8("constant"))));
}

// A pass counts as finished only when it reaches the end of the sites, so that whatever waits for
// a pass that began after a moment (a full report) finds every message evaluated since then: not
// when a stop within a stop releases the walk, nor when the walk of new files that comes before
// the resume point ends.
TEST_P(BackgroundEvaluation, APassCountsAsFinishedOnlyWhenItReachesTheEndOfTheSites) {
    // A pass over sites without a content file finishes in the step that begins it, even when
    // the walk is released before its next step (as a restart of the evaluation does).
    MakeSite("empty", false);
    EXPECT_EQ(Pool().PassesBegun(), 0u);
    // The greatest budget lets the single step go as far as it can, so beginning and end of the
    // pass fall into one call.
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
    EXPECT_EQ(Pool().PassesBegun(), 1u);
    EXPECT_EQ(Pool().LastFinishedPass(), 1u);
    // The inner stop releases the walk. The pass already counted as finished must stay counted,
    // and the next step must begin pass 2.
    Pool().StopIdle();
    Pool().StopIdle();
    Pool().StartIdle();
    Pool().StartIdle();
    Pool().DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
    EXPECT_EQ(Pool().LastFinishedPass(), 2u);

    Site* site = MakeSite("passes", false);
    std::vector<MessageFile*> files;
    // Six files, file10 to file15, with one message each, so a pass has several places where it
    // can be cut.
    for (std::uint64_t id = 10; id < 16; ++id)
        files.push_back(AddFile(*site, "file" + std::to_string(id), StateMessage(id)));
    RunPass();
    RunPass();
    // All six must start out relevant, otherwise the final check for not relevant would pass
    // without any evaluation.
    for (MessageFile* file : files) {
        ASSERT_EQ(EntriesOf(*file).size(), 1u);
        ASSERT_TRUE(EntriesOf(*file)[0]->HasFlag(MessageFlag::relevant));
    }
    // Every message turns not relevant; a pass in the smallest steps is cut short half-way by a
    // stop within a stop, and a gather brings a new file meanwhile.
    backgroundState = 0;
    NextPassDue();
    for (int step = 0; step < 4; ++step)
        Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    // The pass now under way does not count, as it may end without having seen everything. If 5
    // passes have begun, the wait is for the end of the sixth.
    const std::uint64_t waitFor = Pool().PassesBegun() + 1;
    Pool().StopIdle();
    Pool().StopIdle();
    // Added while both stops are outstanding, so the walk finds it only after the restart.
    files.push_back(AddFile(*site, "file16", StateMessage(16)));
    // As a gather marks what it brings.
    files.back()->SetUnprocessed(true);
    Pool().StartIdle();
    Pool().StartIdle();
    // Ends as soon as the awaited pass is reported finished, so a report that came too early would
    // leave messages with their old flag for the checks below. The bound of 500 steps prevents a
    // hang.
    for (int step = 0; step < 500 && Pool().LastFinishedPass() < waitFor; ++step)
        Pool().DoBackgroundAdviceEvaluation(TimeInterval::Zero());
    ASSERT_GE(Pool().LastFinishedPass(), waitFor);
    // The new file was evaluated too (its one message, never relevant, side-lines it).
    EXPECT_NE(DebugLog().find("Evaluate unprocessed file passes/file16"), std::string::npos);
    // Taken off the list because a side-lined file has no entries and would fail the size check in
    // the loop.
    files.pop_back();
    for (MessageFile* file : files) {
        ASSERT_EQ(EntriesOf(*file).size(), 1u);
        EXPECT_FALSE(EntriesOf(*file)[0]->HasFlag(MessageFlag::relevant))
            << EntriesOf(*file)[0]->DravinID();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, BackgroundEvaluation, testing::Values("C", "C.UTF-8"));

} // namespace
