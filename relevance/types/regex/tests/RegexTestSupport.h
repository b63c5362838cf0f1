// Helpers shared by the regular expression tests: the content-exchange encoding pinned for a
// test (and put back to the start-up label after it), and the process locale pinned too, since
// the platform's matching must not depend on it.
#pragma once

#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

// Runs with the content-exchange encoding `zqv` and the process locale `locale`.
class PinnedRegexEncoding {
public:
    PinnedRegexEncoding(const char* zqv, const char* locale) : scopedLocale(locale) {
        InitializeEncoding(zqv, false);
    }
    ~PinnedRegexEncoding() { InitializeEncoding("US-ASCII", false); }
    PinnedRegexEncoding(const PinnedRegexEncoding&) = delete;
    PinnedRegexEncoding& operator=(const PinnedRegexEncoding&) = delete;

    bool LocaleActive() const { return scopedLocale.Active(); }

private:
    Testing::ScopedLocale scopedLocale;
};

// The combinations every text path is tested under: both process locales, with the start-up
// content-exchange encoding (US-ASCII) and with UTF-8.
struct RegexEnvironment {
    const char* zqv;
    const char* locale;
};

inline constexpr RegexEnvironment regexEnvironments[] = {
    {"US-ASCII", "C"},
    {"US-ASCII", "C.UTF-8"},
    {"UTF-8", "C"},
    {"UTF-8", "C.UTF-8"},
};

inline std::string Describe(const RegexEnvironment& environment) {
    return std::string("zqv ") + environment.zqv + ", LC_ALL=" + environment.locale;
}
