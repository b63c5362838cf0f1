// Reserved names: lengths without the terminating NUL, the empty extensions, names that differ
// only in case, and the values that other programs rely on finding on disk.
#include "files/storage/ReservedNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

TEST(ReservedNames, CoverTheLiteralWithoutItsTerminator) {
    EXPECT_EQ(cRESERVED_DIRECTORY_NOTATIONS.SizeInUnits(), 3u);
    EXPECT_EQ(cRESERVED_MARKER.SizeInUnits(), 2u);
    EXPECT_EQ(cRESERVED_FILE_EXTENSION_DLL.SizeInUnits(), 3u);
    EXPECT_EQ(Text(cRESERVED_DIRECTORY_DATA), "__ZELData");
    EXPECT_EQ(Text(cRESERVED_EXCEPTION_PREFIX), "__ok");
    EXPECT_EQ(Text(cRESERVED_FILE_EXTENSION_SITE_BACKUP_LOG_FILE), ".bkg");
}

TEST(ReservedNames, EmptyExtensionsHaveNoBytes) {
    for (const UStringRef<UTF8>* name :
         {&cRESERVED_FILE_EXTENSION_SITE_DATA, &cRESERVED_FILE_EXTENSION_PREFERENCES,
          &cRESERVED_FILE_EXTENSION_PROFILE}) {
        EXPECT_TRUE(name->IsEmpty());
        EXPECT_EQ(name->begin(), nullptr);
    }
}

TEST(ReservedNames, MastheadNamesDifferOnlyInCase) {
    EXPECT_EQ(Text(cRESERVED_SITE_MASTHEAD), "Masthead");
    EXPECT_EQ(Text(cRESERVED_SITE_ALTERNATE_MASTHEAD), "masthead");
}

} // namespace
