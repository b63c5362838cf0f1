// The site layout: a site's locations by name and inside a given folder, the numbered temporary
// HTML names, the icon test, the valid file name bytes and the conditioning of site names.
#include "files/storage/StoragePath.h"

#include "foundation/io/filelocation/FileName.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace {

UStringRef<UTF8> U(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

std::string PathOf(const FileLocation& location) {
    return EncodingCast<std::string>(location.PathRef());
}

class SiteLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(U("/var/opt/ZELClient")));
    }
    void TearDown() override { StoragePath::Reset(); }
};

TEST_F(SiteLayoutTest, LocationsFollowTheLayout) {
    const std::string d = "/var/opt/ZELClient/__ZELData";
    const FileLocation site = StoragePath::SiteAdviceLocation(U("N"));
    const FileLocation local = StoragePath::SiteDataLocation(site);
    const struct {
        FileLocation location;
        std::string path;
    } cases[] = {
        {site, d + "/N"},
        {StoragePath::GetSiteLocalLocation(U("N")), d + "/N/__Local"},
        {StoragePath::GetSiteDataFileLocation(U("N")), d + "/N/__Local/SiteData"},
        {StoragePath::GetSiteDataTempFileLocation(U("N")), d + "/N/__Local/SiteTemp"},
        {StoragePath::GetSiteMastheadLocation(U("N")), d + "/N/__Local/Masthead"},
        {StoragePath::GetSiteDeletedStoreLocation(U("N")), d + "/N/__Local/Deleted"},
        {StoragePath::GetSiteDataDbLocation(), d + "/SiteData.db"},
        {StoragePath::SiteProfileLocationOfSite(U("N")), d + "/N/__Local/SiteVars"},
        {StoragePath::SiteProfileFileLocationOfSite(U("N")), d + "/N/Profile.htm"},
        {local, d + "/N/__Local"},
        {StoragePath::SiteNotationLocation(local), d + "/N/__Local/Tmp"},
        {StoragePath::SiteGatherLocation(local), d + "/N/__Local/Get"},
        {StoragePath::SiteDownloadLocation(site), d + "/N/__Download"},
        {StoragePath::SiteFileList(local), d + "/N/__Local/FileList"},
        {StoragePath::SiteFileListNew(local), d + "/N/__Local/FileLNew"},
        {StoragePath::SiteMastheadLocation(local), d + "/N/__Local/Masthead"},
        {StoragePath::SiteAlternateMastheadLocation(local), d + "/N/__Local/masthead"},
        {StoragePath::SiteProfileLocation(local), d + "/N/__Local/SiteVars"},
        {StoragePath::SiteProfileFileLocation(site), d + "/N/Profile.htm"},
        {StoragePath::SiteIconLocation(site), d + "/N/siteicon.bmp"},
        {StoragePath::SiteSmallIconLocation(site), d + "/N/siteicos.bmp"},
        {StoragePath::SiteLargeIconLocation(site), d + "/N/siteicol.bmp"},
        {StoragePath::SiteComplianceDoc(site, U("doc")), d + "/N/__Compliance/doc"},
        {StoragePath::LocalSiteFile(site, FileName(U("f.zqv"))), d + "/N/f.zqv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathOf(c.location), c.path);
    EXPECT_EQ(EncodingCast<std::string>(StoragePath::GetTechSupportSiteName()), "Tarnel");
}

TEST_F(SiteLayoutTest, TemporaryHTMLNamesCountUp) {
    const FileLocation folder(U("/f"));
    EXPECT_EQ(PathOf(StoragePath::SiteTempHTMLFileLocation(folder)), "/f/__0.htm");
    EXPECT_EQ(PathOf(StoragePath::SiteTempHTMLFileLocation(folder)), "/f/__1.htm");
}

TEST_F(SiteLayoutTest, IconFiles) {
    for (const char* name : {"siteicon.bmp", "siteicol.bmp", "siteicos.bmp"})
        EXPECT_TRUE(StoragePath::IsSiteIconFile(FileLocation(U(std::string("/s/") + name))));
    for (const char* name : {"siteicon.bmp.x", "Profile.htm", "siteico.bmp"})
        EXPECT_FALSE(StoragePath::IsSiteIconFile(FileLocation(U(std::string("/s/") + name))));
}

TEST(SiteFileNames, ValidCharacters) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool excluded =
            std::string("\\/:*?<>|").find(static_cast<char>(byte)) != std::string::npos;
        const bool expected = byte >= 0x20 && byte <= 0x7E && !excluded;
        EXPECT_EQ(StoragePath::IsValidFileNameCharacter(static_cast<std::uint8_t>(byte)), expected)
            << byte;
    }
    EXPECT_TRUE(StoragePath::IsValidFileNameCharacter('"'));
    EXPECT_TRUE(StoragePath::IsValidFileNameCharacter('\''));
    EXPECT_FALSE(StoragePath::IsValidFileNameCharacter(':'));
}

TEST(SiteFileNames, ConditionSiteName) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"", ""},
        {"Updates 11.4", "Updates 11"},
        {"http://h/x/abc.def", "abc"},
        {"a\\b.c", "b"},
        {"a/b/", ""},
        {".x", ""},
        {"plain", "plain"},
        {"Caf\xC3\xA9.1", "Caf\xC3\xA9"},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        for (const auto& c : cases)
            EXPECT_EQ(EncodingCast<std::string>(StoragePath::ConditionSiteName(U(c.text)).Ref()),
                      c.expected)
                << c.text << " under " << locale;
    }
    std::setlocale(LC_ALL, "C");
}

} // namespace
