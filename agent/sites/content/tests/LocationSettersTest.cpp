// The flag setters of a message location: each changes its notation (through the notation cache)
// only when the notation's bit differs, tells the read and trash changes first, and always sets
// the location's own bit; the set-only flags are never cleared.
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/LocationEvents.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct FlagStore : NotationFileDouble {
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation& notation, std::uint32_t) override {
        notation.SetFlags(storedFlags);
        notation.SetDravinID(storedId);
        notation.GetActionState().m_actionFlags = storedActionFlags;
    }
    void Write(const Notation&, std::uint32_t) override { ++writes; }
    MessageFlags storedFlags = 0;
    std::uint64_t storedId = 0;
    std::uint16_t storedActionFlags = ActionState::constrained;
    int writes = 0;
};

struct RecordingEvents : LocationEvents {
    void UserRead(const MessageLocation& location, bool read) override {
        told.push_back(std::string(read ? "read" : "unread") +
                       (location.GetCachedNotation() ? "" : " uncached"));
    }
    void InTrash(const MessageLocation&, bool deleted) override {
        told.push_back(deleted ? "deleted" : "restored");
    }
    void Relevant(MessageLocation&, bool relevant, bool plainContent,
                  std::uint32_t reason) override {
        told.push_back(std::string(relevant ? "relevant" : "not relevant") +
                       (plainContent ? " plain " : " action ") + std::to_string(reason));
    }
    std::vector<std::string> told;
};

struct SilentSite : QuietMessageFileOwner {};

struct LocationSettersTest : ::testing::Test {
    void SetUp() override {
        NotationFile::SetFactory([this](MessageFile&) {
            auto made = std::make_unique<FlagStore>();
            made->storedFlags = storedFlags;
            made->storedId = 7;
            made->storedActionFlags = storedActionFlags;
            return made;
        });
        LocationEvents::Install(&events);
        file = std::make_unique<MessageFile>(site, FileLocation(U8("/s/content")));
        location = std::make_unique<MessageLocation>(*file, 0, MessageLocation::Range{0, 1}, 0,
                                                     InspectionFingerprint{}, 7);
    }
    void TearDown() override {
        location.reset();
        file.reset();
        LocationEvents::Install(nullptr);
        NotationFile::SetFactory({});
    }
    CachedNotation& Notation() { return *location->GetCachedNotation(); }

    MessageFlags storedFlags = 0;
    std::uint16_t storedActionFlags = ActionState::constrained;
    RecordingEvents events;
    SilentSite site;
    std::unique_ptr<MessageFile> file;
    std::unique_ptr<MessageLocation> location;
};

struct ReadNotationTest : LocationSettersTest {
    void SetUp() override {
        storedFlags = MessageFlag::userRead | MessageFlag::beenTargeted;
        LocationSettersTest::SetUp();
    }
};

TEST_F(ReadNotationTest, MarkingAReadNotationReadTellsNothingButSetsTheLocationsBit) {
    location->SetUserRead(true);
    EXPECT_TRUE(events.told.empty());
    EXPECT_TRUE(location->HasFlag(MessageFlag::userRead));
    EXPECT_FALSE(Notation().Dirty());
    EXPECT_EQ(Notation().m_referenceCount, 0u);
    // A set-only flag already in the notation is not written again.
    location->SetBeenTargeted();
    EXPECT_FALSE(Notation().Dirty());
    EXPECT_TRUE(location->HasFlag(MessageFlag::beenTargeted));
    location->SetUserRead(false);
    EXPECT_EQ(events.told, std::vector<std::string>{"unread"});
    EXPECT_FALSE(location->HasFlag(MessageFlag::userRead));
    EXPECT_EQ(Notation().Flags() & MessageFlag::userRead, 0u);
    EXPECT_TRUE(Notation().Dirty());
}

TEST_F(LocationSettersTest, AChangeIsToldBeforeTheNotationChangesAndMarksItDirty) {
    location->SetUserRead(true);
    // The notation was loaded for the change, so it is cached when the event is told.
    EXPECT_EQ(events.told, std::vector<std::string>{"read"});
    EXPECT_NE(Notation().Flags() & MessageFlag::userRead, 0u);
    EXPECT_TRUE(Notation().Dirty());
    location->SetInTrash(true);
    location->SetInTrash(true);
    location->SetInTrash(false);
    EXPECT_EQ(events.told, (std::vector<std::string>{"read", "deleted", "restored"}));
}

TEST_F(LocationSettersTest, EachSetterMovesItsOwnBitInLocationAndNotation) {
    using Setter = void (MessageLocation::*)(bool);
    struct Case {
        Setter set;
        MessageFlags bit;
    };
    const Case cases[] = {
        {&MessageLocation::SetUserRead, MessageFlag::userRead},
        {&MessageLocation::SetInTrash, MessageFlag::inTrash},
        {&MessageLocation::SetAnalysis, MessageFlag::analysis},
        {&MessageLocation::SetMultiActionGroup, MessageFlag::multiActionGroup},
        {&MessageLocation::SetExpired, MessageFlag::expired},
        {&MessageLocation::SetFailed, MessageFlag::failed},
        {&MessageLocation::SetOffer, MessageFlag::offer},
        {&MessageLocation::SetActionContent70, MessageFlag::actionContent70},
        {&MessageLocation::SetSuppressReporting, MessageFlag::suppressReporting},
        {&MessageLocation::SetApplicable, MessageFlag::applicable},
        {&MessageLocation::SetBecameApplicable, MessageFlag::becameApplicable},
        {&MessageLocation::SetFailedValid, MessageFlag::failedValid},
        {&MessageLocation::SetIncludeApplicability, MessageFlag::includeApplicability},
    };
    for (const Case& c : cases) {
        (location.get()->*c.set)(true);
        EXPECT_EQ(location->Flags(), c.bit) << c.bit;
        EXPECT_EQ(Notation().Flags(), c.bit) << c.bit;
        (location.get()->*c.set)(false);
        EXPECT_EQ(location->Flags(), 0u) << c.bit;
        EXPECT_EQ(Notation().Flags(), 0u) << c.bit;
    }
    location->SetBeenReceived();
    location->SetBeenAccepted();
    location->SetBeenTargeted();
    const MessageFlags setOnly =
        MessageFlag::beenReceived | MessageFlag::beenAccepted | MessageFlag::beenTargeted;
    EXPECT_EQ(location->Flags(), setOnly);
    EXPECT_EQ(Notation().Flags(), setOnly);
}

TEST_F(LocationSettersTest, TheIdIsWrittenOnlyWhenItDiffersAndTheAnalysedDateAlways) {
    location->SetDravinID(7);
    EXPECT_FALSE(Notation().Dirty());
    location->SetDravinID(8);
    EXPECT_EQ(location->DravinID(), 8u);
    EXPECT_EQ(Notation().DravinID(), 8u);
    EXPECT_TRUE(Notation().Dirty());
    location->SetDateAnalyzed(Instant(5000000));
    EXPECT_EQ(Notation().DateAnalyzed(), Instant(5000000));
}

} // namespace

namespace {

// An advice list that answers the leaf-or-group-leader question as told and records the index.
struct LeaderAdvice final : AdviceList {
    std::uint32_t Count() const override { return 0; }
    MessageLocation& operator[](std::uint32_t) override { throw AdviceListBadIndex(); }
    bool IsLeafOrGroupLeader(const MessageLocation&, std::uint32_t index) override {
        asked.push_back(index);
        return answer;
    }
    void Problematic(MessageFile&, bool) override {}
    void FlushDirty(const MessageFileOwner&) override {}
    bool answer = true;
    std::vector<std::uint32_t> asked;
};

struct RelevanceTest : LocationSettersTest {
    void SetUp() override {
        AdviceList::Install(&advice);
        LocationSettersTest::SetUp();
    }
    void TearDown() override {
        LocationSettersTest::TearDown();
        AdviceList::Install(nullptr);
    }
    LeaderAdvice advice;
};

} // namespace

TEST_F(RelevanceTest, BecomingRelevantChangesNotationAndLocationOnceAndTellsIt) {
    storedFlags = MessageFlag::userRead;
    location->PatchFlags(MessageFlag::leaf | MessageFlag::userRead);
    location->SetRelevant(true, 12, 0);
    EXPECT_EQ(advice.asked, std::vector<std::uint32_t>{12});
    EXPECT_EQ(events.told, std::vector<std::string>{"relevant plain 0"});
    const MessageFlags bothRelevant = MessageFlag::relevant | MessageFlag::beenRelevant;
    EXPECT_EQ(location->Flags(), MessageFlag::leaf | bothRelevant);
    EXPECT_EQ(Notation().Flags() & (bothRelevant | MessageFlag::userRead), bothRelevant);
    EXPECT_NE(Notation().DateTrue(), Instant());
    EXPECT_TRUE(Notation().Dirty());
    EXPECT_EQ(Notation().m_referenceCount, 0u);

    // Unchanged: no event, and the advice list is not asked.
    location->SetRelevant(true, 12, 0);
    EXPECT_EQ(events.told.size(), 1u);
    EXPECT_EQ(advice.asked.size(), 1u);

    // Not relevant: 0x8 goes from both, "been relevant" stays.
    location->SetRelevant(false, 12, 1);
    EXPECT_EQ(events.told.back(), "not relevant plain 1");
    EXPECT_EQ(location->Flags(), MessageFlag::leaf | MessageFlag::beenRelevant);
    EXPECT_EQ(Notation().Flags() & bothRelevant, MessageFlag::beenRelevant);
}

TEST_F(RelevanceTest, WhatTheChangeIsToldAs) {
    const struct {
        const char* name;
        MessageFlags locationFlags;
        bool leaderOrLeaf;
        std::uint16_t contentKind;
        std::uint32_t reason;
        std::vector<std::string> told;
    } cases[] = {
        {"leaf, no kind", MessageFlag::leaf, true, 0, 0, {"relevant plain 0"}},
        {"leaf, other content", MessageFlag::leaf, true, 0x20, 2, {"relevant plain 2"}},
        {"leaf action", MessageFlag::leaf, true, 0x10, 0, {"relevant action 0"}},
        {"old-style analysis", MessageFlag::leaf, true, 0x08, 0, {"relevant action 3"}},
        {"old-style analysis removed", MessageFlag::leaf, true, 0x08, 1, {"relevant action 1"}},
        {"group leader", MessageFlag::multiActionGroup, true, 0, 0, {"relevant action 0"}},
        {"neither", 0, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        storedActionFlags = static_cast<std::uint16_t>(ActionState::constrained | c.contentKind);
        SetUp();
        advice.answer = c.leaderOrLeaf;
        location->PatchFlags(c.locationFlags);
        location->SetRelevant(true, 3, c.reason);
        EXPECT_EQ(events.told, c.told);
        EXPECT_TRUE(location->HasFlag(MessageFlag::relevant));
        EXPECT_NE(Notation().Flags() & MessageFlag::relevant, 0u);
        events.told.clear();
    }
}
