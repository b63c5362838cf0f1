// xovk's text transfers without a window: a file read for the text area with its line ends made
// line feeds, and the file name taken from the file name field.
#include "tools/query/xovk/XOVKText.h"

#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

FileLocation Location(const std::string& path) {
    return UnixPlatform::FileLocation(path.c_str());
}

class TextInEachLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
};

TEST_P(TextInEachLocale, EveryLineEndBecomesOneLineFeed) {
    // ReadFile hands the bytes over in pieces of 2048: a CR LF pair across that boundary is one
    // line end.
    const std::string longLine(2047, 'q');
    struct Case {
        const char* name;
        std::string content;
        std::string text;
    };
    const Case cases[] = {
        {"CR LF", "Q: 1\r\nQ: 2\r\n", "Q: 1\nQ: 2\n"},
        {"lone CR", "Q: 1\rQ: 2\r", "Q: 1\nQ: 2\n"},
        {"LF", "Q: 1\nQ: 2\n", "Q: 1\nQ: 2\n"},
        {"mixed, last line without a line end", "a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"empty lines", "\r\r\n\n\n\r", "\n\n\n\n\n"},
        {"LF CR is two line ends", "a\n\rb", "a\n\nb"},
        {"empty file", "", ""},
        {"CR LF across pieces", longLine + "\r\nz", longLine + "\nz"},
        {"NUL bytes kept", "Q: 1\0+1\r\n"s, "Q: 1\0+1\n"s},
        {"bytes that are no UTF-8 kept", "Q: \xff\xfe\xc3\r\n\x80", "Q: \xff\xfe\xc3\n\x80"},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        const std::string path = folder.WriteFile("questions.txt", which.content);
        EXPECT_EQ(XOVK::ReadTextWithLineFeeds(Location(path)), which.text);
    }
}

TEST_P(TextInEachLocale, TenMegabytesAreReadWhole) {
    std::string content;
    std::string expected;
    for (int line = 0; content.size() < 10 * 1024 * 1024; ++line) {
        const std::string question = "Q: " + std::to_string(line) + " + 1";
        content += question + "\r\n";
        expected += question + "\n";
    }
    const std::string path = folder.WriteFile("large.txt", content);
    EXPECT_TRUE(XOVK::ReadTextWithLineFeeds(Location(path)) == expected);
}

TEST_P(TextInEachLocale, AFileThatCannotBeReadThrows) {
    EXPECT_ANY_THROW(XOVK::ReadTextWithLineFeeds(Location(folder.Child("missing.txt"))));
    EXPECT_ANY_THROW(XOVK::ReadTextWithLineFeeds(Location(folder.Path())));
}

INSTANTIATE_TEST_SUITE_P(Locales, TextInEachLocale, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(XOVKText, TheFileNameIsTheFieldTextAfterThePrompt) {
    struct Case {
        std::string field;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"filename: questions.txt", "questions.txt"},
        {"filename: /srv/q 1.txt", "/srv/q 1.txt"},
        // Kept as typed: no trimming.
        {"filename:  padded ", " padded "},
        {"filename: caf\xc3\xa9", "caf\xc3\xa9"},
        {"filename: x", "x"},
        // Only the prompt, or less.
        {"filename: ", std::nullopt},
        {"filename:", std::nullopt},
        {"", std::nullopt},
        // The prompt edited away.
        {"ilename: questions.txt", std::nullopt},
        {"Filename: questions.txt", std::nullopt},
        {"filename:questions.txt", std::nullopt},
        {"questions.txt", std::nullopt},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.field);
        EXPECT_EQ(XOVK::FileNameInField(which.field), which.name);
    }
}

TEST(XOVKText, TheTextBeforeTheFirstLineEnd) {
    struct Case {
        std::string field;
        std::optional<std::string_view> before;
    };
    const Case cases[] = {
        {"filename: q.txt\n", "filename: q.txt"}, {"filename: q.txt\nmore\n", "filename: q.txt"},
        {"filename: q.txt\r", "filename: q.txt"}, {"\n", ""},
        {"filename: q.txt", std::nullopt},        {"", std::nullopt},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.field);
        EXPECT_EQ(XOVK::TextBeforeLineEnd(which.field), which.before);
    }
}

} // namespace
