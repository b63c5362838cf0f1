// Test support for the file inspectors: relevance text about a test folder, in which "@" stands
// for the folder's path, answered end to end; and the process locale pinned with the encoding
// labels that follow it, so that tables run alike under "C" and "C.UTF-8".
#pragma once

#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

namespace fileanswers {

// `text` with every "@" replaced by `folder`.
inline std::string Placed(const std::string& text, const std::string& folder) {
    std::string placed;
    for (char c : text) {
        if (c == '@')
            placed += folder;
        else
            placed += c;
    }
    return placed;
}

// The answer to `text` with "@" standing for `folder`, with the folder's path in the answer
// written as "@" again.
inline std::string AnswerIn(const std::string& folder, const std::string& text,
                            const InspectorContext* context = nullptr) {
    std::string answer = RelevanceAnswer(Placed(text, folder), context);
    for (std::size_t at = answer.find(folder); at != std::string::npos;
         at = answer.find(folder, at + 1))
        answer.replace(at, folder.size(), "@");
    return answer;
}

struct Case {
    const char* text;
    const char* answer;
};

inline void PrintTo(const Case& c, std::ostream* out) {
    *out << c.text;
}

// While it lives, the process runs in `locale` (all categories) with the local encoding label
// taken from it.
class ScopedLocalEncoding {
public:
    explicit ScopedLocalEncoding(const char* locale) : locale_(std::in_place, locale) {
        InitializeEncoding("", false);
    }
    ~ScopedLocalEncoding() {
        locale_.reset();
        InitializeEncoding("", false);
    }
    ScopedLocalEncoding(const ScopedLocalEncoding&) = delete;
    ScopedLocalEncoding& operator=(const ScopedLocalEncoding&) = delete;

    bool Active() const { return locale_->Active(); }

private:
    std::optional<Testing::ScopedLocale> locale_;
};

// A table of cases over a fixture made once for the whole table (`Fixture` has Path(), the
// folder "@" stands for), each case answered under each locale given:
//
//     class FileLookups : public fileanswers::LocaleTable<Tree> {};
//     TEST_P(FileLookups, AnswerAlikeInEveryLocale) { ExpectTheAnswer(); }
//     INSTANTIATE_TEST_SUITE_P(Files, FileLookups, fileanswers::InEveryLocale(cases));
template <class Fixture>
class LocaleTable : public testing::TestWithParam<std::tuple<Case, const char*>> {
protected:
    static void SetUpTestSuite() { fixture = std::make_unique<Fixture>(); }
    static void TearDownTestSuite() { fixture.reset(); }

    void ExpectTheAnswer(const InspectorContext* context = nullptr) {
        const auto& [row, locale] = GetParam();
        const ScopedLocalEncoding scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        EXPECT_EQ(AnswerIn(fixture->Path(), row.text, context), row.answer) << row.text;
    }

    static inline std::unique_ptr<Fixture> fixture;
};

// The cases crossed with the locales "C" and "C.UTF-8".
template <std::size_t N>
auto InEveryLocale(const Case (&cases)[N]) {
    return testing::Combine(testing::ValuesIn(cases), testing::Values("C", "C.UTF-8"));
}

} // namespace fileanswers
