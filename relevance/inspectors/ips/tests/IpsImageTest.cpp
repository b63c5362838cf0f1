// Finding images and repositories on disk and reading their settings files.
#include "relevance/inspectors/ips/IpsImage.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/ips/tests/IpsFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class IpsImageTest : public IpsFixture {};

ConstData Path(const std::string& path) {
    return ConstData(std::string_view(path));
}

TEST_F(IpsImageTest, TheSystemImageIsBelowThePlatformRoot) {
    EXPECT_THROW(ips_image{ConstData()}, NoSuchObject);
    WriteImageFile("pkg5.image", "[image]\nversion = 3\n");
    const ips_image system{ConstData()};
    EXPECT_EQ(system.Root(), ImageFolder() + "/");
    ASSERT_EQ(system.CatalogFolders().size(), 1u);
    EXPECT_EQ(system.CatalogFolders()[0].path, ImageFolder() + "/state/known/");
    EXPECT_EQ(system.ImageVersion(), "3");
    // A folder named like the settings file is no image.
    std::filesystem::create_directories(root.Child("other/pkg5.image"));
    EXPECT_THROW(ips_image(Path(root.Child("other"))), NoSuchObject);
}

TEST_F(IpsImageTest, RepositoriesAndTheirCatalogFolders) {
    EXPECT_THROW(ips_repo{ConstData()}, NoSuchObject);
    const std::string top = root.Child("r");
    WriteFile(top + "/repo/pkg5.repository", "[repository]\nname = R\n");
    // No publisher folder yet, then publishers without a catalog folder.
    EXPECT_THROW(ips_repo(Path(top)), NoSuchObject);
    WriteFile(top + "/repo/publisher/plain/catalog", "a file, not a folder");
    std::filesystem::create_directories(top + "/repo/publisher/empty");
    EXPECT_THROW(ips_repo(Path(top)), NoSuchObject);
    std::filesystem::create_directories(top + "/repo/publisher/b/catalog");
    std::filesystem::create_directories(top + "/repo/publisher/a/catalog");
    const ips_repo repo(Path(top));
    EXPECT_EQ(repo.Root(), top + "/repo/");
    ASSERT_EQ(repo.CatalogFolders().size(), 2u);
    EXPECT_EQ(repo.CatalogFolders()[0].path, top + "/repo/publisher/a/catalog/");
    EXPECT_EQ(repo.CatalogFolders()[1].path, top + "/repo/publisher/b/catalog/");
    EXPECT_EQ(repo.RepoName(), "R");
    // Two levels down is not found.
    const std::string deeper = root.Child("d");
    WriteFile(deeper + "/repo/repo/pkg5.repository", "[repository]\nname = R\n");
    std::filesystem::create_directories(deeper + "/repo/repo/publisher/a/catalog");
    EXPECT_THROW(ips_repo(Path(deeper)), NoSuchObject);
}

TEST_F(IpsImageTest, SettingsFileIsMappedIntoFields) {
    const std::string longValue(5000, 'v');
    WriteImageFile("pkg5.image", "top = before any section\n"
                                 "[CONFIGURATION]\n"
                                 "version = 4\n"
                                 "[image]\n"
                                 "version = 3\r\n"
                                 "# a comment without equals\n"
                                 "   = no name\n"
                                 "[property]\n"
                                 "publisher-search-order = ['b', 'a']\n"
                                 "long = " +
                                     longValue +
                                     "=tail\n"
                                     "[authority_b]\n"
                                     "origins = ['http://b/']\n"
                                     "disabled = True\n"
                                     "[Facet]\n"
                                     "x = 1\n"
                                     "[authority_a]\n"
                                     "sticky = True\n"
                                     "[authority_b]\n"
                                     "origins = ['http://b2/']\n"
                                     "disabled = true\n");
    const ips_image system{ConstData()};
    EXPECT_EQ(system.ConfigurationVersion(), "4");
    EXPECT_EQ(system.ImageVersion(), "3");
    EXPECT_EQ(std::vector<std::string>(system.OrderedPublishers().begin(),
                                       system.OrderedPublishers().end()),
              (std::vector<std::string>{"b", "a"}));
    const std::vector<ips_setting_pieces>& settings = system.FileVariables();
    ASSERT_EQ(settings.size(), 11u);
    EXPECT_EQ(settings[0].Section(), "top");
    // A long line stays one setting with its whole value.
    EXPECT_EQ(settings[4].SettingName(), "long");
    EXPECT_EQ(settings[4].SettingValue(), longValue + "=tail");
    const std::vector<ips_authority_info>& authorities = system.Authorities();
    ASSERT_EQ(authorities.size(), 2u);
    EXPECT_EQ(authorities[0].NameOfAuthority(), "b");
    EXPECT_EQ(
        std::vector<std::string>(authorities[0].Origins().begin(), authorities[0].Origins().end()),
        (std::vector<std::string>{"http://b/", "http://b2/"}));
    EXPECT_FALSE(authorities[0].Disabled());
    EXPECT_EQ(authorities[1].NameOfAuthority(), "a");
    EXPECT_TRUE(authorities[1].Sticky());
}

TEST_F(IpsImageTest, AFailedSettingsReadKeepsNothingAndIsTriedAgain) {
    WriteImageFile("pkg5.image", "");
    const ips_image system{ConstData()};
    EXPECT_THROW(system.ConfigurationVersion(), NoSuchObject);
    WriteImageFile("pkg5.image", "# only a comment\n[CONFIGURATION]\n");
    EXPECT_THROW(system.ConfigurationVersion(), NoSuchObject);
    WriteImageFile("pkg5.image", "[CONFIGURATION]\nversion = 4\n");
    EXPECT_EQ(system.ConfigurationVersion(), "4");
    // Once read, the settings stand for the life of the value.
    WriteImageFile("pkg5.image", "[CONFIGURATION]\nversion = 5\n");
    EXPECT_EQ(system.ConfigurationVersion(), "4");
    EXPECT_EQ(ips_image{ConstData()}.ConfigurationVersion(), "5");
}

} // namespace
