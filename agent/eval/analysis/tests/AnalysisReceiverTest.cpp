// The analysis readers fed with analysis content as sites publish it: property references into
// the global table, analysis templates into both kinds of table, the containers they open and
// those they do not, and the fields they refuse. Under the C and C.UTF-8 locales.
#include "agent/eval/analysis/AnalysisReceiver.h"
#include "agent/eval/analysis/AnalysisTemplateReceiver.h"
#include "agent/eval/properties/AnalysisPropertyList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t cSecond = 1000000;

struct PublishingSite : QuietMessageFileOwner {
    UStringRef<UTF8> SiteLocatorText() const override {
        const auto* begin = reinterpret_cast<const UTF8::Unit*>(locator.data());
        return UStringRef<UTF8>(begin, begin + locator.size());
    }
    std::string locator = "http://sites.example/cgi-bin/content?Site=Patches";
};

std::string Part(const std::string& boundary, const std::string& headers, const std::string& body) {
    return "--" + boundary + "\r\n" + headers + "\r\n" + body + "\r\n";
}

std::string Multipart(const std::string& type, const std::string& boundary,
                      const std::string& parts) {
    return "Content-Type: multipart/" + type + "; boundary=\"" + boundary + "\"\r\n\r\n" + parts +
           "--" + boundary + "--\r\n";
}

std::string Reference(const std::string& fields) {
    return "Content-Type: application/x-Tarnel-RiDezevi-Property-Reference\r\n" + fields + "\r\n";
}

constexpr const char* cGoodFields = "Dravin-Context: 4242\r\n"
                                    "Site-Context: http://sites.example/Patches\r\n"
                                    "X-Property-ID: 3\r\n"
                                    "X-Result-ID: 777\r\n";

// One content file holding an earlier message and then the message under test.
class AnalysisReaderTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }

    MessageLocation& Publish(const std::string& message, std::uint64_t id = 4242) {
        const std::string earlier = "Subject: an earlier message\r\n\r\nits body\r\n";
        text = earlier + message;
        const std::string path = folder.WriteFile("content", text);
        file = std::make_unique<MessageFile>(site, FileLocation(StdToUTF8Ref(path)), text.size(),
                                             Instant(77 * cSecond));
        location = std::make_unique<MessageLocation>(
            *file, 0,
            MessageLocation::Range{static_cast<std::uint32_t>(earlier.size()),
                                   static_cast<std::uint32_t>(text.size())},
            0, InspectionFingerprint::Empty(), id);
        return *location;
    }

    void ReadReference(const std::string& message) {
        ReadAnalysisMessage(Publish(message), reference);
    }

    void ReadTemplate(AnalysisPropertyList& table, const std::string& message, bool add) {
        AnalysisTemplateReceiver properties(table, Publish(message), add);
        AnalysisTemplateDravinReceiver(*location, properties).Parse();
    }

    // The content file's text where the property says its relevance lies.
    std::string Source(const AnalysisProperty& property) const {
        return text.substr(property.sourceBegin, property.sourceEnd - property.sourceBegin);
    }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    PublishingSite site;
    std::unique_ptr<MessageFile> file;
    std::unique_ptr<MessageLocation> location;
    std::string text;
    AnalysisPropertyList global;
    AnalysisReceiver reference{global};
};

TEST_P(AnalysisReaderTest, AReferenceAddsItsPropertyToTheGlobalTable) {
    ReadReference(Reference(std::string(cGoodFields) + "X-Keep-Statistics: TrUe\r\n"));
    ASSERT_EQ(global.properties.size(), 1U);
    const AnalysisProperty& property = global.properties.front();
    EXPECT_EQ(property.resultId, 777U);
    EXPECT_EQ(property.analysisId, 4242U);
    EXPECT_EQ(property.propertyId, 3U);
    EXPECT_TRUE(property.keepStatistics);
    EXPECT_FALSE(property.universal);
    EXPECT_FALSE(property.definitionSeen);
    EXPECT_EQ(global.siteList, (std::vector<std::string>{"http://sites.example/Patches"}));
    EXPECT_EQ(reference.GetDravinID(), 4242U);
    EXPECT_EQ(reference.GetSiteContext(), ConstData("http://sites.example/Patches"));
}

TEST_P(AnalysisReaderTest, ReferencesThatAddNothing) {
    struct Case {
        const char* name;
        std::string message;
    };
    const std::string noSite = "Dravin-Context: 4242\r\nX-Property-ID: 3\r\nX-Result-ID: 777\r\n";
    const Case cases[] = {
        {"result id 0", Reference("Dravin-Context: 1\r\nSite-Context: s\r\n"
                                  "X-Property-ID: 3\r\nX-Result-ID: 0\r\n")},
        {"no site context", Reference(noSite)},
        {"letter in the result id", Reference("Dravin-Context: 1\r\nSite-Context: s\r\n"
                                              "X-Property-ID: 3\r\nX-Result-ID: 12a\r\n")},
        {"no property id", Reference("Dravin-Context: 1\r\nSite-Context: s\r\nX-Result-ID: 5\r\n")},
        {"not a reference", "Content-Type: application/x-Tarnel-RiDezevi-Property\r\n" +
                                std::string(cGoodFields) + "\r\n"},
        {"inside multipart/mixed",
         Multipart("mixed", "m", Part("m", Reference(cGoodFields), "body"))},
        {"a bad content type", "Content-Type: application/x-Tarnel-RiDezevi-Property-Reference;"
                               "\x01 x=y\r\n" +
                                   std::string(cGoodFields) + "\r\n"},
    };
    for (const Case& c : cases) {
        global.Reset();
        EXPECT_NO_THROW(ReadReference(c.message)) << c.name;
        EXPECT_TRUE(global.properties.empty()) << c.name;
    }
}

TEST_P(AnalysisReaderTest, NumbersSkipBlanksAndStatisticsNeedTrue) {
    ReadReference(Reference("Dravin-Context: 42 42\r\nSite-Context: s\r\n"
                            "X-Property-ID: \t3\r\nX-Result-ID: 12 34\r\n"
                            "X-Keep-Statistics: yes\r\n"));
    ASSERT_EQ(global.properties.size(), 1U);
    EXPECT_EQ(global.properties.front().resultId, 1234U);
    EXPECT_EQ(global.properties.front().analysisId, 4242U);
    EXPECT_FALSE(global.properties.front().keepStatistics);
}

TEST_P(AnalysisReaderTest, AKnownResultIdIsMarkedValidInsteadOfAdded) {
    global.AddAnalysisProperty(777, "http://elsewhere/", 1, 1, false, false);
    global.Invalidate();
    ReadReference(Reference(cGoodFields));
    ASSERT_EQ(global.properties.size(), 1U);
    EXPECT_TRUE(global.properties.front().valid);
    EXPECT_EQ(global.properties.front().analysisId, 1U);
}

TEST_P(AnalysisReaderTest, ALongSiteContextIsCutAt1024Bytes) {
    const std::string url = "http://s/" + std::string(1100, 'a');
    ReadReference(Reference("Dravin-Context: 1\r\nSite-Context: " + url +
                            "\r\nX-Property-ID: 3\r\nX-Result-ID: 5\r\n"));
    ASSERT_EQ(global.siteList.size(), 1U);
    EXPECT_EQ(global.siteList.front(), url.substr(0, 1024));
}

TEST_P(AnalysisReaderTest, AReferenceWrappedInASignatureInADigestIsFound) {
    const std::string signedPart =
        Multipart("signed", "s",
                  Part("s", Reference(cGoodFields), "") +
                      Part("s", "Content-Type: application/pkcs7-signature\r\n", "c2lnbmF0dXJl"));
    ReadReference(Multipart("digest", "d", Part("d", signedPart, "")));
    ASSERT_EQ(global.properties.size(), 1U);
    EXPECT_EQ(global.properties.front().resultId, 777U);
}

TEST_P(AnalysisReaderTest, ANonAsciiSiteContextIsRefused) {
    EXPECT_THROW(ReadReference(Reference("Dravin-Context: 1\r\nSite-Context: http://s/\xC3\xA9\r\n"
                                         "X-Property-ID: 3\r\nX-Result-ID: 5\r\n")),
                 URLNonAscii);
    EXPECT_TRUE(global.properties.empty());
}

// An analysis as sites publish it: a description and the template, whose body is a digest of
// property parts.
std::string Analysis(const std::string& templateParts) {
    return "Subject: Disk usage\r\n" +
           Multipart("related", "r",
                     Part("r", "Content-Type: text/plain\r\n", "How full the disks are.") +
                         Part("r", "Content-Type: application/x-Tarnel-Analysis-Template\r\n",
                              Multipart("digest", "p", templateParts)));
}

std::string Property(const std::string& id, const std::string& relevance,
                     const std::string& extra = "") {
    return Part("p",
                "Content-Type: application/x-Tarnel-RiDezevi-Property\r\nX-Property-ID: " + id +
                    "\r\n" + extra,
                relevance);
}

TEST_P(AnalysisReaderTest, ATemplateDefinesEachPropertyOfAnActivatedAnalysis) {
    AnalysisPropertyList table;
    table.global = false;
    ReadTemplate(table,
                 Analysis(Property("1", "free space of drives",
                                   "X-Relevance-Evaluation-Period: 01:00:00\r\n"
                                   "X-Keep-Statistics: TRUE\r\n") +
                          Property("2", "names of drives\r\nwhose (true)")),
                 true);
    ASSERT_EQ(table.properties.size(), 2U);
    const AnalysisProperty& first = table.properties.front();
    const AnalysisProperty& second = table.properties.back();
    EXPECT_EQ(first.propertyId, 1U);
    EXPECT_EQ(first.analysisId, 4242U);
    EXPECT_EQ(first.resultId, 0U);
    EXPECT_EQ(first.evaluationInterval, TimeInterval(3600 * cSecond));
    EXPECT_TRUE(first.keepStatistics);
    EXPECT_TRUE(first.definitionSeen);
    EXPECT_EQ(first.sourceTime, Instant(77 * cSecond));
    EXPECT_EQ(Source(first), "free space of drives");
    EXPECT_EQ(second.propertyId, 2U);
    EXPECT_FALSE(second.HasInterval());
    EXPECT_FALSE(second.keepStatistics);
    EXPECT_EQ(Source(second), "names of drives\r\nwhose (true)");
    EXPECT_EQ(table.siteList, (std::vector<std::string>{site.locator}));
}

TEST_P(AnalysisReaderTest, TemplatePartsThatDefineNothing) {
    const std::string allFields = "X-Property-ID: 5\r\nX-Relevance-Evaluation-Period: "
                                  "01:00:00\r\nX-Keep-Statistics: true\r\n";
    AnalysisPropertyList table;
    table.global = false;
    ReadTemplate(table,
                 Analysis(Property("1 2", "blank in the id") + Property("", "no digits") +
                          Property("99999999999999999999", "beyond 64 bits") +
                          Part("p", "Content-Type: text/plain\r\n" + allFields, "not a property") +
                          Part("p", "Content-Type: multipart/mixed; boundary=\"x\"\r\n",
                               "--x\r\nContent-Type: application/x-Tarnel-RiDezevi-Property\r\n"
                               "X-Property-ID: 6\r\n\r\nin mixed\r\n--x--")),
                 true);
    EXPECT_TRUE(table.properties.empty());
}

TEST_P(AnalysisReaderTest, AnUnreadablePeriodMeansNoPeriod) {
    AnalysisPropertyList table;
    table.global = false;
    ReadTemplate(table, Analysis(Property("4", "x", "X-Relevance-Evaluation-Period: soon\r\n")),
                 true);
    ASSERT_EQ(table.properties.size(), 1U);
    EXPECT_FALSE(table.properties.front().HasInterval());
}

TEST_P(AnalysisReaderTest, APropertyInASignedPartOfTheTemplateDigestIsFound) {
    const std::string signedProperty = Part(
        "p", "Content-Type: multipart/signed; boundary=\"s\"\r\n",
        "--s\r\nContent-Type: application/x-Tarnel-RiDezevi-Property\r\nX-Property-ID: 9\r\n\r\n"
        "signed relevance\r\n--s\r\nContent-Type: application/pkcs7-signature\r\n\r\nc2ln\r\n"
        "--s--");
    AnalysisPropertyList table;
    table.global = false;
    ReadTemplate(table, Analysis(signedProperty), true);
    ASSERT_EQ(table.properties.size(), 1U);
    EXPECT_EQ(table.properties.front().propertyId, 9U);
    EXPECT_EQ(Source(table.properties.front()), "signed relevance");
}

TEST_P(AnalysisReaderTest, TheGlobalTableTakesOnlyDefinitionsOfItsReferences) {
    global.AddAnalysisProperty(777, site.locator, 4242, 2, false, false);
    ReadTemplate(global, Analysis(Property("1", "one") + Property("2", "two")), false);
    ASSERT_EQ(global.properties.size(), 1U);
    EXPECT_TRUE(global.properties.front().definitionSeen);
    EXPECT_EQ(Source(global.properties.front()), "two");

    AnalysisPropertyList unknownSite;
    EXPECT_THROW(ReadTemplate(unknownSite, Analysis(Property("1", "one")), false), NoSuchSite);
}

INSTANTIATE_TEST_SUITE_P(Locales, AnalysisReaderTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param[1] == '.' ? "CUtf8" : "C");
                         });

} // namespace
