// The deployment's character-set names read from a masthead file.
#include "agent/settings/encodings/MastheadEncodingNames.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Masthead(const std::string& fields) {
    return "Content-Type: multipart/signed; boundary=\"sig\"\n\n--sig\n" + fields +
           "Content-Type: multipart/related; type=\"application/x-dravin-site-masthead\"; "
           "boundary=\"b\"\n\n--b\n\nDescription\n--b--\n--sig\n\nsignature\n--sig--\n";
}

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

TEST(MastheadEncodingNamesTest, BothNamesAreTakenAsWritten) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile(
        "m", Masthead("x-zel-report-charset: UTF-8 \nx-zel-zqv-charset: Shift_JIS\n"));
    std::string report = "old";
    std::string zqv = "old";
    GetEncodingNamesFromMasthead(At(path), report, zqv);
    EXPECT_EQ(report, "UTF-8 ");
    EXPECT_EQ(zqv, "Shift_JIS");
}

TEST(MastheadEncodingNamesTest, AbsentHeadersGiveEmptyNames) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("m", Masthead("x-zel-zqv-charset:\n"));
    std::string report = "old";
    std::string zqv = "old";
    GetEncodingNamesFromMasthead(At(path), report, zqv);
    EXPECT_EQ(report, "");
    EXPECT_EQ(zqv, "");
}

TEST(MastheadEncodingNamesTest, FailuresLeaveTheNamesAlone) {
    Testing::TemporaryFolder folder;
    for (const std::string& path :
         {folder.Child("absent"), folder.WriteFile("plain", "x-zel-zqv-charset: a\n\nbody\n")}) {
        std::string report = "r";
        std::string zqv = "z";
        EXPECT_THROW(GetEncodingNamesFromMasthead(At(path), report, zqv), DebuggableException)
            << path;
        EXPECT_EQ(report, "r");
        EXPECT_EQ(zqv, "z");
    }
}

} // namespace
