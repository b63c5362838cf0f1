// The texts of the Xt warning reports.
#include "ui/clientui/UIWarningReports.h"

#include "testing/ScopedLocale.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ClientUITesting;

TEST(UIWarningReportsTest, TheReportsNameTheWarningItsClassAndTheMissingSets) {
    for (const char* locale : cTextLocales) {
        SCOPED_TRACE(locale);
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        const ClientUIErrorMessage warning = MissingCharSetWarning("N", "K", {"A", "B"});
        EXPECT_EQ(warning.errorCode, 1u);
        EXPECT_EQ(Str(warning.debugString), "N (K) ( missing charsets: A B )");
        EXPECT_EQ(Str(MissingCharSetWarning("N", nullptr, {"A", "B"}).debugString), "N");
        EXPECT_EQ(Str(MissingCharSetWarning("N", "", {"A"}).debugString), "N");
        EXPECT_EQ(Str(NoFontError("noFont", nullptr).debugString), "noFont");
        EXPECT_EQ(Str(NoFontError("noFont", "XtToolkitError").debugString),
                  "noFont (XtToolkitError)");
        EXPECT_EQ(NoFontError("noFont", nullptr).errorCode, 1u);
    }
}

} // namespace
