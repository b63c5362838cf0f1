// The evaluation FIPS context before the crypto library is set up: what is recorded is what the
// inspectors get, and the report fields stay as the caller set them until they are known.
#include "agent/crypto/fipscontext/EvalFipsContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EvalFipsContext, ReportsTheRecordedStateAndKeepsUnknownReportFields) {
    // Before the set-up the library is not in FIPS mode, which is the desired mode by default.
    EXPECT_TRUE(IsInDesiredFipsMode());

    SetEvalFipsContext(true, "Restart required.");
    EXPECT_TRUE(GetDesiredFipsMode());
    EXPECT_FALSE(IsInDesiredFipsMode());

    const EvalFipsContext context;
    InspectorFipsData data;
    data.encryptReport = true; // the caller's default stays while the report state is unknown
    context.GetFipsData(data);
    EXPECT_FALSE(data.fipsMode);
    EXPECT_TRUE(data.desiredFipsMode);
    EXPECT_EQ(std::string(data.fipsFailureMessage), "Restart required.");
    EXPECT_FALSE(data.encryptReportDataKnown);
    EXPECT_TRUE(data.encryptReport);
    EXPECT_EQ(std::string(data.version), "");

    SetEncryptReportContext(false, true, "No certificate.");
    InspectorFipsData known;
    context.GetFipsData(known);
    EXPECT_TRUE(known.encryptReportDataKnown);
    EXPECT_FALSE(known.encryptReport);
    EXPECT_TRUE(known.desiredEncryptReport);
    EXPECT_EQ(std::string(known.encryptReportFailureMessage), "No certificate.");

    SetEvalFipsContext(false, "");
    EXPECT_TRUE(IsInDesiredFipsMode());
}

} // namespace
