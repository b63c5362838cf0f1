// The pkginfo lookup and pkgdir over a package directory below a test platform root.
#include "platform/adm/UnixPackageAdmin.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class PackageAdmin : public testing::Test {
protected:
    void SetUp() override { environment.Set("ZEL_PLATFORM_ROOT", root.Path()); }

    // Makes the package directory and returns its path.
    std::string MakePackageDirectory() {
        const std::string directory = root.Path() + "/var/sadm/pkg";
        std::filesystem::create_directories(directory);
        return directory;
    }
    static int Lookup(const char* instance, struct UnixPlatform::pkginfo* info = nullptr) {
        struct UnixPlatform::pkginfo own;
        return UnixPlatform::pkginfo(info != nullptr ? info : &own, instance, nullptr, nullptr);
    }

    Testing::TemporaryFolder root;
    Testing::ScopedEnvironment environment;
};

TEST_F(PackageAdmin, FindsAnInstanceWhosePkginfoFileCanBeRead) {
    const std::string directory = root.Path() + "/var/sadm/pkg";
    // no package directory yet: the lookup fails, pkgdir names the directory all the same
    EXPECT_EQ(Lookup("ZELagent"), -1);
    ASSERT_NE(UnixPlatform::pkgdir, nullptr);
    EXPECT_EQ(std::string(UnixPlatform::pkgdir), directory);

    MakePackageDirectory();
    EXPECT_EQ(Lookup("ZELagent"), -1);
    std::filesystem::create_directory(directory + "/ZELagent");
    EXPECT_EQ(Lookup("ZELagent"), -1);
    // a folder named pkginfo is no file
    std::filesystem::create_directory(directory + "/ZELagent/pkginfo");
    EXPECT_EQ(Lookup("ZELagent"), -1);
    std::filesystem::remove(directory + "/ZELagent/pkginfo");

    root.WriteFile("var/sadm/pkg/ZELagent/pkginfo", "PKG=ZELagent\n");
    struct UnixPlatform::pkginfo info;
    EXPECT_EQ(Lookup("ZELagent", &info), 0);
    EXPECT_EQ(info.pkginst, "ZELagent");
    EXPECT_EQ(std::string(UnixPlatform::pkgdir), directory);
    // names are exact
    EXPECT_EQ(Lookup("zelagent"), -1);
    EXPECT_EQ(Lookup(""), -1);
    EXPECT_EQ(Lookup(nullptr), -1);
    // instances are chosen by name only
    EXPECT_EQ(UnixPlatform::pkginfo(&info, "ZELagent", "sparc", nullptr), -1);
    EXPECT_EQ(UnixPlatform::pkginfo(&info, "ZELagent", nullptr, "1.0"), -1);
}

TEST_F(PackageAdmin, AnUnreadablePkginfoFileIsNotFound) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::filesystem::create_directories(MakePackageDirectory() + "/ZELagent");
    const std::string file = root.WriteFile("var/sadm/pkg/ZELagent/pkginfo", "PKG=ZELagent\n");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    EXPECT_EQ(Lookup("ZELagent"), -1);
}

TEST_F(PackageAdmin, PkgdirFollowsThePlatformRoot) {
    Testing::TemporaryFolder other;
    std::filesystem::create_directories(other.Path() + "/var/sadm/pkg/ZELagent");
    other.WriteFile("var/sadm/pkg/ZELagent/pkginfo", "");
    environment.Set("ZEL_PLATFORM_ROOT", other.Path());
    EXPECT_EQ(Lookup("ZELagent"), 0);
    EXPECT_EQ(std::string(UnixPlatform::pkgdir), other.Path() + "/var/sadm/pkg");

    environment.Unset("ZEL_PLATFORM_ROOT");
    Lookup("ZELagent");
    EXPECT_EQ(std::string(UnixPlatform::pkgdir), "/var/sadm/pkg");
}

} // namespace
