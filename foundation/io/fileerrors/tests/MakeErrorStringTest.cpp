// MakeErrorString: the system's description of an error number followed by the number.
#include "foundation/io/fileerrors/MakeErrorString.h"

#include "foundation/io/fileerrors/tests/FileErrorTestSupport.h"
#include "foundation/text/format/FormatErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ostream>

namespace {

struct ErrorCase {
    std::uint32_t code;
    std::string text;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.code;
}

class ErrorText : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorText, IsTheDescriptionAndTheDecimalNumber) {
    EXPECT_EQ(Text(MakeErrorString(GetParam().code)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(MakeErrorString, ErrorText,
                         testing::Values(ErrorCase{ENOENT, "No such file or directory (2)"},
                                         ErrorCase{EACCES, "Permission denied (13)"},
                                         ErrorCase{0, "Success (0)"},
                                         ErrorCase{ENOSPC, "No space left on device (28)"},
                                         ErrorCase{99999, "Unknown error 99999 (99999)"},
                                         ErrorCase{4294967295u, "Unknown error -1 (4294967295)"}));

TEST(MakeErrorString, PatternCanBeReworded) {
    const ScopedOverride override("{text} ({e})\terror {e}: {text}");
    EXPECT_EQ(Text(MakeErrorString(ENOENT)), "error 2: No such file or directory");
}

TEST(MakeErrorString, BrokenOverrideIsTheFormattersError) {
    const ScopedOverride override("{text} ({e})\t{text} {missing}");
    EXPECT_THROW(MakeErrorString(ENOENT), UndefinedFormatVariable);
}

} // namespace
