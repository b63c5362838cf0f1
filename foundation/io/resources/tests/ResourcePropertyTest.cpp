// Version information properties: every key is present with this build's values, and lookups are
// exact.
#include "foundation/io/resources/ResourceProperty.h"

#include "foundation/io/resources/VersionStringResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Property(const std::string& name) {
    const UStringRef<UTF8> value = GetResourceProperty(EncodingCast<UStringRef<UTF8>>(name));
    return std::string(reinterpret_cast<const char*>(value.begin()), value.SizeInUnits());
}

TEST(ResourcePropertyTest, VersionsAreTheBuildsVersion) {
    EXPECT_EQ(Property("Version"), ZEL_BUILD_VERSION);
    EXPECT_EQ(Property("FileVersion"), ZEL_BUILD_VERSION);
    EXPECT_EQ(Property("ProductVersion"), ZEL_BUILD_VERSION);
}

// The version that the agent logs at start-up, stores and sends to its relays.
TEST(ResourcePropertyTest, TheBuildsVersionIsTheAgentsVersion) {
    for (const char* key : {"Version", "FileVersion", "ProductVersion"})
        EXPECT_EQ(Property(key), "10.0.16.61") << key;
}

TEST(ResourcePropertyTest, BuildMarkersAreEmpty) {
    for (const char* key :
         {"Comments", "LegalTrademarks", "PrivateBuild", "SpecialBuild", "BuildTarget"})
        EXPECT_EQ(Property(key), "") << key;
}

TEST(ResourcePropertyTest, NamesAndDescriptions) {
    EXPECT_EQ(Property("InternalName"), "ZELClient");
    EXPECT_EQ(Property("OriginalFilename"), "ZELClient");
    EXPECT_EQ(Property("ProductName"), "ZELClient");
    EXPECT_EQ(Property("FileDescription"), "Tarnel ZELClient Application");
    EXPECT_EQ(Property("ModuleName"), "HostApplication");
    EXPECT_EQ(Property("Comments"), "");
}

TEST(ResourcePropertyTest, EveryKeyIsPresent) {
    for (const char* key :
         {"Version", "Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName",
          "LegalCopyright", "LegalTrademarks", "OriginalFilename", "PrivateBuild", "ProductName",
          "ProductVersion", "SpecialBuild", "BuildTarget", "ModuleName", "HostApplication"})
        EXPECT_NO_THROW(Property(key)) << key;
    EXPECT_EQ(VersionStringResource::versionMap.size(), 16u);
}

TEST(ResourcePropertyTest, UnknownOtherCaseAndEmptyNamesThrow) {
    for (const char* name : {"version", "VERSION", "", "Version ", "Versio", "NoSuchKey"})
        EXPECT_THROW(Property(name), ResourceError) << '"' << name << '"';
    try {
        Property("version");
    } catch (const ResourceError& e) {
        EXPECT_STREQ(e.what(), "ResourceError");
    }
}

TEST(ResourcePropertyTest, ValueViewsStayValid) {
    const UStringRef<UTF8> first = GetResourceProperty(U8("ProductName"));
    const UStringRef<UTF8> again = GetResourceProperty(U8("ProductName"));
    EXPECT_EQ(first.begin(), again.begin());
}

} // namespace
