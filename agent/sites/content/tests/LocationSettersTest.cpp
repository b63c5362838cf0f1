// The flag setters of a message location: each changes its notation (through the notation cache)
// only when the notation's bit differs, tells the read and trash changes first, and always sets
// the location's own bit; the set-only flags are never cleared.
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/LocationEvents.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct FlagStore : NotationFile {
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation& notation, std::uint32_t) override {
        notation.SetFlags(storedFlags);
        notation.SetDravinID(storedId);
    }
    void Write(const Notation&, std::uint32_t) override { ++writes; }
    MessageFlags storedFlags = 0;
    std::uint64_t storedId = 0;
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
    std::vector<std::string> told;
};

struct SilentSite : MessageFileOwner {};

struct LocationSettersTest : ::testing::Test {
    void SetUp() override {
        NotationFile::SetFactory([this](MessageFile&) {
            auto made = std::make_unique<FlagStore>();
            made->storedFlags = storedFlags;
            made->storedId = 7;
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
