// The package directory of the tests and the cache reset around each test.
#include "relevance/inspectors/svr4/tests/PackageFixture.h"

#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/inspectors/svr4/PackageCache.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

PackageFixture::PackageFixture() : directory(root.Path() + "/var/sadm/pkg") {}

void PackageFixture::SetUp() {
    environment.Set("ZEL_PLATFORM_ROOT", root.Path());
    ResetPackageCacheForTesting();
}

void PackageFixture::TearDown() {
    ResetPackageCacheForTesting();
}

void PackageFixture::MakeDirectory() {
    std::filesystem::create_directories(directory);
    AddPackage("ZELagent", "PKG=ZELagent\nNAME=ZEL agent\nVERSION=1.0\nVENDOR=Tarnel\n");
}

std::string PackageFixture::AddPackage(const std::string& instance, const std::string& text) {
    std::filesystem::create_directories(directory + "/" + instance);
    Rewrite(instance, text);
    return directory + "/" + instance + "/pkginfo";
}

void PackageFixture::AddFile(const std::string& name, const std::string& text) {
    std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << name;
}

void PackageFixture::AddFolder(const std::string& name) {
    std::filesystem::create_directories(directory + "/" + name);
}

void PackageFixture::Rewrite(const std::string& instance, const std::string& text) {
    AddFile(instance + "/pkginfo", text);
}

void PackageFixture::WaitForNextSecond() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto next = time_point_cast<seconds>(now) + seconds(1);
    std::this_thread::sleep_until(next + milliseconds(20));
}

void PackageFixture::ClearCaches() {
    ClearInspectorCaches(false);
}
