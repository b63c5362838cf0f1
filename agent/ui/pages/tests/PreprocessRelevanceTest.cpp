// Relevance in pages: the filter over a table of pages, each fed whole and byte by byte, the
// failures of unclosed instructions and long names, the error text, the stop request, the time
// limit's scope, the dashboard file form with its log line, page links and page requests.
#include "agent/ui/pages/PreprocessRelevance.h"

#include "agent/ui/pages/ProcessingInstructionReceiver.h"
#include "agent/ui/pages/tests/FakePageRelevanceServices.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class Collector : public DataReceiver {
public:
    void Start() override {
        text.clear();
        started = true;
    }
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    }
    void ReceiveEnd() override { ended = true; }
    using DataReceiver::Receive;
    std::string text;
    bool started = false;
    bool ended = false;
};

// The page filtered with an evaluator that writes "[" text "]" for each instruction, fed in
// pieces of `piece` bytes (0: whole).
std::string Filter(const std::string& page, std::size_t piece) {
    Collector output;
    class Echo : public Collector {
    public:
        explicit Echo(Collector& page) : page_(page) {}
        void ReceiveEnd() override { page_.text += "[" + text + "]"; }

    private:
        Collector& page_;
    } echo(output);
    ProcessingInstructionReceiver filter;
    filter.RegisterEvaluator("relevance", echo);
    DataReceiver& stream = filter(output);
    stream.Start();
    if (piece == 0)
        stream.Receive(ConstData(std::string_view(page)));
    else
        for (std::size_t at = 0; at < page.size(); at += piece)
            stream.Receive(ConstData(std::string_view(page).substr(at, piece)));
    stream.ReceiveEnd();
    return output.text;
}

TEST(ProcessingInstructionFilter, ReplacesItsInstructionsAndPassesTheRestInAnyPieces) {
    const std::string name64(64, 'n');
    const struct {
        const char* name;
        std::string page;
        std::string filtered;
    } cases[] = {
        {"plain text", "<p>no instruction</p> a < b", "<p>no instruction</p> a < b"},
        {"declaration", "<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?><a/>"},
        {"instruction", "a<?relevance 1+1?>b", "a[1+1]b"},
        {"capitals", "<?RELEVANCE x?><?Relevance y?>", "[x][y]"},
        {"ended by question mark", "<?relevance?>", "[]"},
        {"name ended by a tab", "<?relevance\tx?>", "[x]"},
        {"space before the name", "<? relevance x?>", "<? relevance x?>"},
        {"empty instruction",
         "a<?"
         "?>b",
         "a<?"
         "?>b"},
        {"nested", "<?relevance a <?x?> b?>c", "[a <?x?> b]c"},
        {"question mark in the text", "<?relevance a?b > c?>", "[a?b > c]"},
        {"less-than in the text", "<?relevance a<b?>", "[a<b]"},
        {"ends with less-than", "text<", "text<"},
        {"64-byte name passes as unknown", "<?" + name64 + " x?>", "<?" + name64 + " x?>"},
        {"two instructions", "<?relevance a?><?relevance b?>", "[a][b]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Filter(c.page, 0), c.filtered);
        EXPECT_EQ(Filter(c.page, 1), c.filtered);
        EXPECT_EQ(Filter(c.page, 3), c.filtered);
    }
}

TEST(ProcessingInstructionFilter, UnclosedInstructionsAndLongNamesFail) {
    for (const char* page : {"<?relevance", "<?relevance x", "<?relevance x?", "<?relevance x <",
                             "<?rel", "<?relevance a <?x?> b"}) {
        SCOPED_TRACE(page);
        EXPECT_THROW(Filter(page, 0), UnclosedProcessingInstruction);
        EXPECT_THROW(Filter(page, 1), UnclosedProcessingInstruction);
    }
    EXPECT_THROW(Filter("<?" + std::string(65, 'n') + " x?>", 0), DataOverflow);
    EXPECT_THROW(Filter("<?" + std::string(65, 'n') + " x?>", 7), DataOverflow);
}

TEST(PageRelevance, ValuesGoBackToBackAndErrorsShowInThePage) {
    FakePageRelevanceServices services;
    EXPECT_EQ(PreprocessHTMLEscapedRelevance("<b><?relevance three?></b>"), "<b>123</b>");
    EXPECT_EQ(PreprocessHTMLEscapedRelevance("[<?relevance none?>]"), "[]");
    EXPECT_EQ(PreprocessHTMLEscapedRelevance("a<?relevance error bad thing?>b"),
              "a&lt;bad thing&gt;b");
    EXPECT_EQ(services.types, (std::vector<std::string>{"html", "html", "html"}));
    // Evaluated under the dashboard limit, which ends with the page.
    services.seconds = 7;
    PreprocessHTMLEscapedRelevance("<?relevance x?>");
    EXPECT_EQ(services.limitsDuringEvaluation.back(), 7000000);
    EXPECT_EQ(services.limit, TimeInterval());
}

TEST(PageRelevance, AStopRequestEndsThePage) {
    FakePageRelevanceServices services;
    services.stop = true;
    EXPECT_THROW(PreprocessHTMLEscapedRelevance("<?relevance x?>"), StopRequestReceived);
    EXPECT_EQ(services.limit, TimeInterval()) << "the limit ends with the page, also on a stop";
}

TEST(PageRelevance, APageWithoutInstructionsNeedsNoServices) {
    EXPECT_EQ(PreprocessHTMLEscapedRelevance("<p>plain</p>"), "<p>plain</p>");
    EXPECT_THROW(PreprocessHTMLEscapedRelevance("<?relevance x?>"), MissingPageRelevanceServices);
}

TEST(PageRelevance, ADashboardFileIsWrittenOrItsFailureLogged) {
    FakePageRelevanceServices services;
    Testing::TemporaryFolder folder;
    const auto at = [&](const char* name) {
        return FileLocation(StdToUTF8Ref(folder.Child(name)));
    };
    folder.WriteFile("good.html", "<?relevance three?>");
    PreprocessRelevance(at("good.html"), at("out.html"));
    std::ifstream in(folder.Child("out.html"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "123");

    folder.WriteFile("bad.html", "<?relevance unclosed");
    PreprocessRelevance(at("bad.html"), at("out.html"));
    EXPECT_NE(::access(folder.Child("out.html").c_str(), F_OK), 0);
    EXPECT_EQ(services.log,
              std::vector<std::string>{"Relevance Preprocessing failed for the following Client "
                                       "Dashboard: " +
                                       folder.Child("bad.html")});

    folder.WriteFile("out.html", "old");
    PreprocessRelevance(at("absent.html"), at("out.html"));
    EXPECT_NE(::access(folder.Child("out.html").c_str(), F_OK), 0) << "the old page stays";
    EXPECT_EQ(services.log.size(), 1u);
}

TEST(PageLinks, ParseHrefTakesOnlySafePageNames) {
    const struct {
        const char* href;
        const char* page;
    } cases[] = {
        {"cid:load?page=a%20b.html", "a b.html"},
        {"CID:LOAD?PAGE=a%20b.html", "a b.html"},
        {"cid:load?page=.x", "cid:load?page=.x"},
        {"cid:load?page=a/b", "cid:load?page=a/b"},
        {"cid:load?page=a%2Fb", "cid:load?page=a%2Fb"},
        {"cid:load?page=..", "cid:load?page=.."},
        {"cid:load?page=", "cid:load?page="},
        {"http://site-a/x.html", "http://site-a/x.html"},
        {"page.html", "page.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHref(c.href), c.page) << c.href;
}

TEST(PageLinks, APageRequestReadsOnlyAPageOfTheCache) {
    FakePageRelevanceServices services;
    Testing::TemporaryFolder cache;
    cache.WriteFile("a b.html", "<?relevance three?>");
    ::mkdir(cache.Child("Extra").c_str(), 0755);
    cache.WriteFile("Extra/p.html", "extra");
    const FileLocation folder(StdToUTF8Ref(cache.Child("sub")));
    ::mkdir(cache.Child("sub").c_str(), 0755);
    ::mkdir(cache.Child("sub/Extra").c_str(), 0755);
    cache.WriteFile("sub/a b.html", "<?relevance three?>");
    cache.WriteFile("sub/Extra/p.html", "extra");

    EXPECT_EQ(PageForRequest("cid:load?page=a%20b.html", "Offers", false, folder), "123");
    EXPECT_EQ(PageForRequest("p.html", "Extra", true, folder), "extra");
    EXPECT_EQ(services.limit, TimeInterval());
    EXPECT_EQ(services.limitsDuringEvaluation.back(), 60000000);
    for (const auto& [href, tab] :
         std::vector<std::pair<std::string, std::string>>{{"..", "Offers"},
                                                          {"../a b.html", "Offers"},
                                                          {"", "Offers"},
                                                          {"p.html", ".."},
                                                          {"p.html", "../sub/Extra"},
                                                          {"a b.html", "Extra/.."}}) {
        SCOPED_TRACE(href + " on " + tab);
        EXPECT_FALSE(PageForRequest(href, tab, tab != "Offers", folder).has_value());
    }
    EXPECT_ANY_THROW(PageForRequest("absent.html", "Offers", false, folder));
}

} // namespace
