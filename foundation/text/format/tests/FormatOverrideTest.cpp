// Override sets parsed from text and files, scopes linking them into contexts, and the
// process-wide default and custom contexts.
#include "foundation/text/format/FormatErrors.h"
#include "foundation/text/format/FormatOverrideContext.h"
#include "foundation/text/format/FormatOverrideFile.h"
#include "foundation/text/format/FormatOverrideScope.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}
std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

Pairs PairsOf(const FormatOverrideSet& set) {
    Pairs pairs;
    for (const auto& [key, replacement] : set.Overrides())
        pairs.emplace_back(Text(key), Text(replacement));
    return pairs;
}

struct ParseCase {
    const char* what;
    std::string text;
    Pairs overrides;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.what;
}

class OverrideSetParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(OverrideSetParsing, KeepsOnlyWellFormedLines) {
    const FormatOverrideSet set(View(GetParam().text), U8("test"));
    EXPECT_EQ(PairsOf(set), GetParam().overrides);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OverrideSetParsing,
    ::testing::Values(
        ParseCase{"one line", "a\tb", {{"a", "b"}}},
        // A line with an empty key and a line without a tab are skipped whole.
        ParseCase{"malformed lines", "a\tb\n\tx\nc", {{"a", "b"}}},
        ParseCase{"only malformed", "\tx\nno tab here\n\t\n", {}}, ParseCase{"empty", "", {}},
        ParseCase{"middle ignored", "key\tmiddle\tvalue", {{"key", "value"}}},
        ParseCase{"empty replacement kept", "gone\t\n", {{"gone", ""}}},
        // CR, LF and CR LF all end lines; blank lines contribute nothing.
        ParseCase{"line ends",
                  "a\t1\r\nb\t2\rc\t3\n\n\r\nd\t4",
                  {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
        // Nothing is trimmed or unescaped; a byte-order mark belongs to the first key.
        ParseCase{"untrimmed", " a \t b \\t", {{" a ", " b \\t"}}},
        ParseCase{"byte-order mark",
                  "\xEF\xBB\xBF"
                  "a\tb",
                  {{"\xEF\xBB\xBF"
                    "a",
                    "b"}}},
        // Sorted by key, then replacement, bytes unsigned, a prefix first.
        ParseCase{"sorted",
                  "b\t1\n\xC3\xA9\t2\nab\t3\na\tz\na\ty",
                  {{"a", "y"}, {"a", "z"}, {"ab", "3"}, {"b", "1"}, {"\xC3\xA9", "2"}}}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(FormatOverrideSet, LooksUpKeys) {
    const std::string text = "same\tz\nsame\ty\n{n} files\t{n} Dateien\n";
    const FormatOverrideSet set(View(text), U8("de"));
    EXPECT_EQ(Text(set.GetOverride(U8("same"))), "y");
    EXPECT_EQ(Text(set.GetOverride(U8("{n} files"))), "{n} Dateien");
    EXPECT_TRUE(set.HasOverride(U8("same")));
    EXPECT_FALSE(set.HasOverride(U8("sam")));
    EXPECT_FALSE(set.HasOverride(U8("{n} files\n")));
    EXPECT_THROW(set.GetOverride(U8("absent")), FormatOverrideNotFound);
    EXPECT_EQ(Text(set.Name()), "de");
}

TEST(FormatOverrideSet, CopiesShareTheTextAndOwnTheName) {
    const std::string text = "a\tb";
    std::string name = "original";
    std::optional<FormatOverrideSet> first(std::in_place, View(text), View(name));
    const FormatOverrideSet copy(*first);
    first.reset();
    name = "changed";
    EXPECT_EQ(Text(copy.GetOverride(U8("a"))), "b");
    EXPECT_EQ(Text(copy.Name()), "original");
}

TEST(FormatOverrideContext, FallsBackToTheDefaultText) {
    const FormatOverrideContext context;
    EXPECT_FALSE(context.HasOverride(U8("key")));
    EXPECT_EQ(Text(context.Override(U8("key"), U8("default"))), "default");
    EXPECT_EQ(Text(context.Override(U8("key"))), "key");
    EXPECT_FALSE(context.isCustom());
    const std::unique_ptr<FormatOverrideContext> fresh = context.CreateNewInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh.get(), &context);
}

// Two sets that override the same key, and a third that overrides another one.
class Scopes : public ::testing::Test {
protected:
    const std::string outerText = "hello\touter\nonly outer\tOUTER";
    const std::string innerText = "hello\tinner";
    const FormatOverrideSet outer{View(outerText), U8("outer")};
    const FormatOverrideSet inner{View(innerText), U8("inner")};
    FormatOverrideContext context;

    std::string Hello() const { return Text(context.Override(U8("hello"))); }
};

TEST_F(Scopes, TheInnermostScopeWinsUntilItEnds) {
    const FormatOverrideScope outerScope(outer, context);
    EXPECT_EQ(Hello(), "outer");
    {
        const FormatOverrideScope innerScope(inner, context);
        EXPECT_EQ(Hello(), "inner");
        // Keys the inner set lacks still come from the outer one.
        EXPECT_EQ(Text(context.Override(U8("only outer"))), "OUTER");
    }
    EXPECT_EQ(Hello(), "outer");
    EXPECT_TRUE(context.HasOverride(U8("hello")));
}

TEST_F(Scopes, EndingAnOuterScopeFirstKeepsTheInnerOne) {
    auto outerScope = std::make_unique<FormatOverrideScope>(outer, context);
    const FormatOverrideScope innerScope(inner, context);
    outerScope.reset();
    EXPECT_EQ(Hello(), "inner");
    EXPECT_FALSE(context.HasOverride(U8("only outer")));
}

TEST_F(Scopes, AllScopesEndedLeavesTheDefault) {
    { const FormatOverrideScope scope(inner, context); }
    EXPECT_EQ(Hello(), "hello");
}

TEST(FormatOverrideScope, OutlivingItsContextIsHarmless) {
    const std::string text = "a\tb";
    const FormatOverrideSet set(View(text), U8("s"));
    auto context = std::make_unique<FormatOverrideContext>();
    const FormatOverrideScope scope(set, *context);
    context.reset();
}

// A context that reports itself custom, and counts its instances.
class CountingContext : public FormatOverrideContext {
public:
    explicit CountingContext(int& alive) : alive_(alive) { ++alive_; }
    ~CountingContext() override { --alive_; }
    bool isCustom() const override { return true; }

private:
    int& alive_;
};

TEST(GlobalFormatOverrideContext, ServesTheCustomContextWhileInstalled) {
    FormatOverrideContext& defaultContext = GlobalFormatOverrideContext();
    EXPECT_EQ(GetCustomFormatOverrideContext(), nullptr);
    int alive = 0;
    auto custom = std::make_unique<CountingContext>(alive);
    CountingContext* installed = custom.get();
    SetCustomFormatOverrideContext(std::move(custom));
    EXPECT_EQ(&GlobalFormatOverrideContext(), installed);
    EXPECT_EQ(GetCustomFormatOverrideContext(), installed);
    EXPECT_TRUE(GlobalFormatOverrideContext().isCustom());

    // Handing in the installed context again keeps it alive and installed.
    SetCustomFormatOverrideContext(std::unique_ptr<FormatOverrideContext>(installed));
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(&GlobalFormatOverrideContext(), installed);

    // A replacement destroys the old one; null returns to the default.
    SetCustomFormatOverrideContext(std::make_unique<CountingContext>(alive));
    EXPECT_EQ(alive, 1);
    SetCustomFormatOverrideContext(nullptr);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(&GlobalFormatOverrideContext(), &defaultContext);
    EXPECT_EQ(GetCustomFormatOverrideContext(), nullptr);
}

TEST(GlobalFormatOverrideContext, UFormatUsesTheInstalledCustomContext) {
    const std::string text = "{a} items\t{a} Posten";
    const FormatOverrideSet set(View(text), U8("custom"));
    int alive = 0;
    SetCustomFormatOverrideContext(std::make_unique<CountingContext>(alive));
    {
        const FormatOverrideScope scope(set, GlobalFormatOverrideContext());
        EXPECT_EQ(EncodingCast<std::string>(
                      MakeUString(UFormat(U8("{a} items"), U8("{a} items")) + U8("4")).Ref()),
                  "4 Posten");
    }
    SetCustomFormatOverrideContext(nullptr);
    EXPECT_EQ(EncodingCast<std::string>(
                  MakeUString(UFormat(U8("{a} items"), U8("{a} items")) + U8("4")).Ref()),
              "4 items");
}

TEST(FormatOverrideFile, RewordsFromAFile) {
    const Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("de.txt", "a\tb\n"
                                                        "\tno key\n"
                                                        "no tab\n"
                                                        "{n} of {m}\tmiddle\t{m}: {n}\r\n");
    const FormatOverrideFile file(View(path));
    EXPECT_EQ(PairsOf(file.Set()), (Pairs{{"a", "b"}, {"{n} of {m}", "{m}: {n}"}}));
    EXPECT_EQ(Text(file.Set().Name()), path);

    FormatOverrideContext context;
    const FormatOverrideScope scope(file.Set(), context);
    EXPECT_EQ(EncodingCast<std::string>(MakeUString(UFormat(U8("a"), U8("a"), context)).Ref()),
              "b");
    EXPECT_EQ(
        EncodingCast<std::string>(
            MakeUString(UFormat(U8("{n} of {m}"), U8("{n} of {m}"), context) + U8("1") + U8("2"))
                .Ref()),
        "2: 1");
    // Keys the file lacks (including the malformed lines' texts) keep their default wording.
    EXPECT_EQ(Text(context.Override(U8("no tab"))), "no tab");
    EXPECT_EQ(Text(context.Override(U8(""))), "");
}

TEST(FormatOverrideFile, InnermostFileWins) {
    const Testing::TemporaryFolder folder;
    const FormatOverrideFile general(View(folder.WriteFile("general", "a\tgeneral\nb\tB")));
    const FormatOverrideFile local(View(folder.WriteFile("local", "a\tlocal")));
    FormatOverrideContext context;
    const FormatOverrideScope generalScope(general.Set(), context);
    {
        const FormatOverrideScope localScope(local.Set(), context);
        EXPECT_EQ(Text(context.Override(U8("a"))), "local");
        EXPECT_EQ(Text(context.Override(U8("b"))), "B");
    }
    EXPECT_EQ(Text(context.Override(U8("a"))), "general");
}

TEST(FormatOverrideFile, UnreadableFileThrowsWithItsPath) {
    const Testing::TemporaryFolder folder;
    const std::string missing = folder.Child("missing");
    try {
        const FormatOverrideFile file(View(missing));
        FAIL() << "no exception";
    } catch (const FormatOverrideFileError& error) {
        EXPECT_EQ(error.ErrorNumber(), ENOENT);
        EXPECT_EQ(Text(error.Path()), missing);
        const std::string message = error.what();
        EXPECT_NE(message.find("Cannot read the format override file " + missing + ": "),
                  std::string::npos)
            << message;
        EXPECT_EQ(Text(error.uwhat()), message);
    }
    // A folder opens but cannot be read.
    EXPECT_THROW(FormatOverrideFile(View(folder.Path())), FormatOverrideFileError);
}

TEST(FormatOverrideFile, APathHoldingAZeroByteIsRefusedNotCutThere) {
    const Testing::TemporaryFolder folder;
    const std::string existing = folder.WriteFile("rules", "a\tb\n");
    const std::string path = existing + std::string("\0.other", 7);
    try {
        const FormatOverrideFile file(View(path));
        FAIL() << "read " << existing << " in place of a path with a zero byte";
    } catch (const FormatOverrideFileError& error) {
        EXPECT_EQ(error.ErrorNumber(), EINVAL);
        EXPECT_EQ(Text(error.Path()), path);
    }
}

} // namespace
