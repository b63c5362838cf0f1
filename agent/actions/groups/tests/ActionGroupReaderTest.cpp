// Reading action group headers from message files: the accepted body types, the default content
// type, messages cut inside their headers, byte ranges inside a larger file, missing files.
#include "agent/actions/groups/ActionGroupReader.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

enum class Outcome { complete, error };

std::string DataPath(const std::string& name) {
    return Testing::SourcePath("agent/actions/groups/tests/data/" + name);
}

FileLocation LocationOf(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the calls, so that a test sees whether the header was completed.
class CountingMaker : public ActionGroupHeaderSetMaker {
public:
    void Reset() override {
        ++resets;
        ActionGroupHeaderSetMaker::Reset();
    }
    void ReceiveEnd() override {
        ++ends;
        ActionGroupHeaderSetMaker::ReceiveEnd();
    }
    int resets = 0;
    int ends = 0;
};

Outcome ReadRange(const std::string& path, Range<std::uint64_t> range, ActionGroupHeaderSet& set,
                  CountingMaker& maker) {
    try {
        maker(set);
        ReadActionGroup(LocationOf(path), range, maker);
    } catch (const ActionGroupHeadersComplete&) {
        return Outcome::complete;
    } catch (const ActionGroupHeaderError&) {
        return Outcome::error;
    }
    ADD_FAILURE() << "ReadActionGroup returned";
    return Outcome::error;
}

Outcome Read(const std::string& name, ActionGroupHeaderSet& set, CountingMaker& maker) {
    const std::string path = DataPath(name);
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
    return ReadRange(path, {0, size}, set, maker);
}

class ActionGroupReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitializeEncoding("ISO-8859-1", false); }
    ActionGroupHeaderSet set;
    CountingMaker maker;
};

TEST_F(ActionGroupReaderTest, DigestBodyCompletesWithEveryHeader) {
    ASSERT_EQ(Read("DigestGroup.msg", set, maker), Outcome::complete);
    EXPECT_EQ(maker.ends, 1);
    EXPECT_EQ(set.actionRetryLimit, 3u);
    EXPECT_TRUE(set.retryLimitPresent);
    EXPECT_EQ(set.actionTryLimit, 5u);
    EXPECT_EQ(set.ActionRetryDelay().Microseconds(), 7'200'000'000);
    EXPECT_EQ(set.actionUIName, "Content1 update");
    EXPECT_EQ(UTF8ToStd(set.DravinCorrelation()), "site-a/7");
    EXPECT_EQ(set.actionUIEndUserGroup, "Group A");
    EXPECT_EQ(set.actionTimeRange, "08:00:00-17:00:00");
}

TEST_F(ActionGroupReaderTest, BodyTypes) {
    struct Case {
        const char* file;
        Outcome outcome;
        const char* name;
    };
    const Case cases[] = {{"RelatedCapitals.msg", Outcome::complete, "Content2"},
                          {"RelatedWithoutType.msg", Outcome::error, "Content3"},
                          {"WithoutContentType.msg", Outcome::error, "Content4"},
                          {"RelatedOtherType.msg", Outcome::error, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ActionGroupHeaderSet headers;
        CountingMaker counting;
        EXPECT_EQ(Read(c.file, headers, counting), c.outcome);
        EXPECT_EQ(counting.ends, c.outcome == Outcome::complete ? 1 : 0);
        // The headers read before the body stay in the set either way.
        EXPECT_EQ(headers.actionUIName, c.name);
    }
}

TEST_F(ActionGroupReaderTest, MessageEndingInItsHeadersIsAnError) {
    EXPECT_EQ(Read("HeadersOnly.msg", set, maker), Outcome::error);
    EXPECT_EQ(maker.ends, 0);
    EXPECT_EQ(set.actionUIName, "Content5");
    // The last limit was never resolved.
    EXPECT_EQ(set.actionRetryLimit, 4u);
    EXPECT_FALSE(set.retryLimitPresent);
}

TEST_F(ActionGroupReaderTest, RangeEndingAfterTheHeadersIsAnError) {
    const std::string path = DataPath("DigestGroup.msg");
    const std::string text = Contents(path);
    const auto blank = static_cast<std::uint64_t>(text.find("\r\n\r\n"));
    for (const std::uint64_t end : {blank, blank + 2}) {
        SCOPED_TRACE(end);
        ActionGroupHeaderSet headers;
        CountingMaker counting;
        EXPECT_EQ(ReadRange(path, {0, end}, headers, counting), Outcome::error);
        EXPECT_EQ(counting.ends, 0);
    }
    ActionGroupHeaderSet headers;
    CountingMaker counting;
    EXPECT_EQ(ReadRange(path, {0, blank + 4}, headers, counting), Outcome::complete);
}

TEST_F(ActionGroupReaderTest, RangeInsideALargerFileReadsOnlyItsMessage) {
    const std::string path = DataPath("TwoMessages.msg");
    const std::string text = Contents(path);
    const auto second = static_cast<std::uint64_t>(text.find("Action-UI-Name: Content7"));
    EXPECT_EQ(ReadRange(path, {0, second}, set, maker), Outcome::complete);
    EXPECT_EQ(set.actionUIName, "Content6");
    ActionGroupHeaderSet other;
    CountingMaker counting;
    EXPECT_EQ(ReadRange(path, {second, text.size()}, other, counting), Outcome::error);
    EXPECT_EQ(other.actionUIName, "Content7");
}

TEST_F(ActionGroupReaderTest, EachReadStartsFromAnEmptySet) {
    set.actionUIName = "left over";
    set.actionRetryLimit = 8;
    ASSERT_EQ(Read("RelatedCapitals.msg", set, maker), Outcome::complete);
    EXPECT_EQ(set.actionUIName, "Content2");
    EXPECT_EQ(set.actionRetryLimit, 0u);
    EXPECT_GE(maker.resets, 2);
}

TEST_F(ActionGroupReaderTest, MalformedInputIsAnErrorAndAMissingFileThrowsItsOwn) {
    Testing::TemporaryFolder folder;
    const std::string bad[] = {std::string("Content-Type: multipart/digest\x01\r\n\r\nx", 37),
                               "no colon at all\r\n\r\n", std::string(5000, 'h') + ": x\r\n\r\n",
                               "Content-Type: \"unterminated\r\n\r\n", std::string("\0\0\0", 3)};
    int index = 0;
    for (const std::string& content : bad) {
        SCOPED_TRACE(index);
        const std::string path =
            folder.WriteFile("Content" + std::to_string(index++) + ".txt", content);
        ActionGroupHeaderSet headers;
        CountingMaker counting;
        EXPECT_EQ(ReadRange(path, {0, content.size()}, headers, counting), Outcome::error);
    }
    bool threw = false;
    try {
        ReadActionGroup(LocationOf(folder.Child("missing")), {0, 10}, maker(set));
    } catch (const ActionGroupHeadersComplete&) {
    } catch (const ActionGroupHeaderError&) {
    } catch (...) {
        threw = true;
    }
    EXPECT_TRUE(threw);
}

} // namespace
