// Shared fixture of the end-to-end tables of the portable inspectors: each table runs under the
// "C" locale (a service runs without LANG; its local character set is ASCII) and under
// "C.UTF-8", with the process's character sets taken from the locale as at start-up and the
// content exchange set given by the test. Locale and character sets are put back afterwards.
#pragma once

#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace portableanswers {

struct Case {
    std::string text;
    std::string answer;
};

class LocaleAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << "no locale " << GetParam();
        InitializeEncoding("UTF-8", false);
    }
    void TearDown() override {
        locale.Use(previous.c_str());
        InitializeEncoding("", false);
    }

    // Makes `name` the content exchange character set.
    static void UseExchangeSet(const char* name) { InitializeEncoding(name, false); }

    static void Expect(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
    }

    const std::string previous = std::setlocale(LC_ALL, nullptr);
    Testing::ScopedLocale locale;
};

} // namespace portableanswers
