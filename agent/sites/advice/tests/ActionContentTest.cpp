// Action bodies read from a content file: descriptions, script parts and their byte ranges, the
// two kinds of analysis that stop the reader, refused types, trimmed content ids and subjects
// under both locales; the light reader's first-script findings.
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/LineMaker.h"

#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr const char* cPrefix = "Subject: an earlier message\r\n\r\nits body\r\n";

std::string Related(const std::string& parts) {
    return "Subject: Install the thing\r\n"
           "Content-Type: multipart/related; boundary=\"b1\"\r\n"
           "\r\n" +
           parts + "--b1--\r\n";
}

std::string Part(const std::string& type, const std::string& body,
                 const std::string& extraHeaders = "") {
    return "--b1\r\nContent-Type: " + type + "\r\n" + extraHeaders + "\r\n" + body + "\r\n";
}

const std::string cDescription = Part("text/plain", "Describe it.");
const std::string cAction =
    Part("application/x-tarnel-ridezevi-action", "run script", "Content-ID:   abc\t\r\n");
const std::string cSecondAction = Part("application/x-tarnel-ridezevi-action", "run more");
const std::string cWindows = Part("application/x-dravin-windows-shell", "dir");

struct QuietSite : QuietMessageFileOwner {};

// One content file holding an earlier message and then `message`, read by the full reader.
class ActionContentTest : public testing::Test {
protected:
    void Read(const std::string& message) {
        text = cPrefix + message;
        content = ActionContent();
        const std::string path = folder.WriteFile("content", text);
        file = std::make_unique<MessageFile>(
            site, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str())), text.size(),
            Instant());
        filler = std::make_unique<ActionContentFiller>(content, *file, start(), text.size());
    }
    std::uint64_t start() const { return std::string(cPrefix).size(); }
    // The file's text of item `i`'s body.
    std::string ItemBody(std::size_t i) const {
        const ActionContentItem& item = content[i];
        return text.substr(start() + item.bodyPosition, item.endPosition - item.bodyPosition);
    }
    std::string Description() const {
        return text.substr(start() + content.descriptionStart,
                           content.descriptionEnd - content.descriptionStart);
    }

    Testing::TemporaryFolder folder;
    QuietSite site;
    std::unique_ptr<MessageFile> file;
    ActionContent content;
    std::unique_ptr<ActionContentFiller> filler;
    std::string text;
};

TEST_F(ActionContentTest, ARelatedActionHasItsScriptAsTheOnlyItem) {
    Read(Related(cDescription + cAction));
    ASSERT_EQ(content.Count(), 1u);
    EXPECT_EQ(content[0].type.Value(), 16422u);
    EXPECT_EQ(ItemBody(0), "run script");
    EXPECT_TRUE(content[0].ended);
    EXPECT_EQ(content[0].depth, 2u);
    EXPECT_EQ(content[0].contentId, "abc");
    EXPECT_EQ(content.topType.Value(), ActionContentType::multipartRelated);
    EXPECT_EQ(Description(), "Describe it.");
    EXPECT_EQ(content.title, "Install the thing");
    EXPECT_FALSE(filler->FoundAnalysisTemplate());
    EXPECT_FALSE(filler->FoundNewStyleAnalysis());
}

TEST_F(ActionContentTest, TwoScriptPartsAreKeptInOrder) {
    Read(Related(cDescription + cAction + cWindows + cSecondAction));
    ASSERT_EQ(content.Count(), 3u);
    EXPECT_EQ(ItemBody(0), "run script");
    EXPECT_EQ(ItemBody(1), "dir");
    EXPECT_EQ(content[1].type.Value(), 0x4021u);
    EXPECT_EQ(ItemBody(2), "run more");
}

TEST_F(ActionContentTest, AnAnalysisTemplatePartStopsTheReaderWithWhatWasRead) {
    Read(Related(cDescription + Part("application/x-tarnel-analysis-template", "t") + cAction));
    EXPECT_TRUE(filler->FoundAnalysisTemplate());
    EXPECT_FALSE(filler->FoundNewStyleAnalysis());
    EXPECT_EQ(content.Count(), 0u);
    EXPECT_EQ(Description(), "Describe it.");
}

TEST_F(ActionContentTest, ARelatedMessageOfTheAnalysisTypeStopsAtOnce) {
    Read("Content-Type: multipart/related; boundary=\"b1\"; "
         "type=\"application/x-tarnel-ridezevi-analysis\"\r\n\r\n" +
         cDescription + "--b1--\r\n");
    EXPECT_TRUE(filler->FoundNewStyleAnalysis());
    EXPECT_TRUE(content.firstBody);
    EXPECT_EQ(content.Count(), 0u);
}

TEST_F(ActionContentTest, TheAnalysisTypeParameterInCapitalsIsNoAnalysis) {
    Read("Content-Type: multipart/related; boundary=\"b1\"; "
         "type=\"application/x-tarnel-RIDEZEVI-analysis\"\r\n\r\n" +
         cDescription + cAction + "--b1--\r\n");
    EXPECT_FALSE(filler->FoundNewStyleAnalysis());
    EXPECT_EQ(content.Count(), 1u);
}

TEST_F(ActionContentTest, AMixedActionListsItsScriptsAndLastTheMessageItself) {
    Read("Subject: mixed\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n" +
         Part("text/plain", "First the description.", "Subject: the description\r\n") + cAction +
         cSecondAction + "--b1--\r\n");
    ASSERT_EQ(content.Count(), 3u);
    EXPECT_EQ(ItemBody(0), "run script");
    EXPECT_EQ(ItemBody(1), "run more");
    EXPECT_EQ(content[2].type.Value(), ActionContentType::multipartMixed);
    EXPECT_EQ(content[2].depth, 1u);
    EXPECT_EQ(Description(), "First the description.");
    EXPECT_EQ(content.descriptionSubject, "the description");
    EXPECT_EQ(content.title, "mixed");
    // The subject buffer is not cleared between parts: the scripts see the description's.
    EXPECT_EQ(content[0].subject, "the description");
}

TEST_F(ActionContentTest, APlainMessageIsItsOwnDescription) {
    Read("Subject: plain\r\nContent-Type: text/plain\r\n\r\nline one\r\nline two\r\n");
    EXPECT_EQ(content.Count(), 0u);
    EXPECT_EQ(content.topType.Value(), ActionContentType::textPlain);
    EXPECT_EQ(Description(), "line one\r\nline two\r\n");
    EXPECT_EQ(content.descriptionSubject, "plain");
}

TEST_F(ActionContentTest, TypesAnActionCannotHaveAreRefused) {
    EXPECT_THROW(Read("Content-Type: application/octet-stream\r\n\r\nbytes\r\n"),
                 MessageFormatError);
    EXPECT_THROW(Read(Related(cDescription + Part("image/gif", "GIF89a"))), MessageFormatError);
    EXPECT_THROW(Read("Content-Type: multipart/digest; boundary=\"b1\"\r\n\r\n" + cDescription +
                      "--b1--\r\n"),
                 MessageFormatError);
}

TEST_F(ActionContentTest, AMalformedContentTypeAndAMissingFileAreErrors) {
    EXPECT_THROW(Read("Content-Type: multipart/related; boundary=\x01x\r\n\r\nx\r\n"),
                 InvalidMIMEData);
    QuietSite other;
    MessageFile missing(
        other, FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("missing").c_str())), 10,
        Instant());
    ActionContent empty;
    EXPECT_ANY_THROW(ActionContentFiller(empty, missing, 0, 10));
}

class ActionContentSubjectTest : public ActionContentTest,
                                 public testing::WithParamInterface<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override { ASSERT_TRUE(locale_.Use(GetParam())) << GetParam(); }
};

TEST_P(ActionContentSubjectTest, SubjectsBecomeUTF8WhateverTheLocale) {
    Read("Subject: caf\xC3\xA9\r\nContent-Type: text/plain\r\n\r\nx\r\n");
    // The subject is valid UTF-8 and keeps its ASCII start; nothing is lost silently.
    ASSERT_GE(content.title.size(), 4u);
    EXPECT_EQ(content.title.substr(0, 3), "caf");
    Read("Subject: \xFF\xFE bad\r\nContent-Type: text/plain\r\n\r\nx\r\n");
    EXPECT_NE(content.title.find(" bad"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Locales, ActionContentSubjectTest, testing::Values("C", "C.UTF-8"));

// The light reader over a related message's body, as the merge reader feeds it.
struct LeafFindings {
    bool actionFirst;
    bool templateFirst;
};

LeafFindings ReadLeaf(const std::string& body) {
    LeafContentFiller filler{MIMEType(ActionContentType::multipartRelated)};
    LineMaker lines(filler.StartBody(100));
    lines.Start(100);
    lines.Receive(ConstData(std::string_view(body)));
    lines.ReceiveEnd();
    return {filler.ActionFirst(), filler.AnalysisTemplateFirst()};
}

TEST(LeafContentFillerTest, OnlyTheFirstScriptPartDecides) {
    struct Case {
        std::string body;
        bool actionFirst;
        bool templateFirst;
    } cases[] = {
        {cDescription + cAction + "--b1--\r\n", true, false},
        {cAction + cWindows + "--b1--\r\n", true, false},
        {cWindows + cAction + "--b1--\r\n", false, false},
        // Both findings count until a script part ended.
        {cDescription + Part("application/x-tarnel-analysis-template", "t") + cAction, true, true},
        {cAction + Part("application/x-tarnel-analysis-template", "t"), true, false},
        // A line of four dashes ends the parts: what follows is not read.
        {cDescription + "----\r\n" + cAction, false, false},
        {"no parts at all\r\n", false, false},
    };
    for (const Case& c : cases) {
        const LeafFindings found = ReadLeaf(c.body);
        EXPECT_EQ(found.actionFirst, c.actionFirst) << c.body;
        EXPECT_EQ(found.templateFirst, c.templateFirst) << c.body;
    }
}

TEST(LeafContentFillerTest, ABodyThatIsNoActionBodyIsIgnored) {
    LeafContentFiller filler{MIMEType(ActionContentType::octetStream)};
    LineReceiver& lines = filler.StartBody(0);
    EXPECT_EQ(&lines, &IgnoreLineReceiver::Instance());
}

} // namespace
