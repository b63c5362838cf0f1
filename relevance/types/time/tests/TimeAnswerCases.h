// Shared shape of the end-to-end tables of the time types: relevance text and its exact answer
// as RelevanceAnswer renders it (see AnswerTables.h), optionally under a pinned local zone (a POSIX
// TZ value, which needs no zone database: "XST-1" is one hour east of Greenwich, "YST5" five hours
// west).
#pragma once

#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>

namespace timeanswers {

using Case = AnswerCase;

struct ZonedCase {
    const char* zone;
    const char* text;
    const char* answer;
};

inline void PrintTo(const ZonedCase& c, std::ostream* out) {
    *out << "TZ=" << c.zone << ": " << c.text;
}

class ZonedAnswerTable : public testing::TestWithParam<ZonedCase> {
protected:
    // The row's text gives the row's answer while TZ is the row's zone.
    void ExpectTheAnswerInItsZone() const {
        Testing::ScopedEnvironment zone("TZ", GetParam().zone);
        EXPECT_EQ(RelevanceAnswer(GetParam().text), GetParam().answer) << GetParam().text;
    }
};

inline constexpr const char* east = "XST-1";
inline constexpr const char* west = "YST5";
inline constexpr const char* utc = "UTC0";

} // namespace timeanswers
