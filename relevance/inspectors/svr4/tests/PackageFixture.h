// A package directory for tests: a temporary platform root (ZEL_PLATFORM_ROOT) holding
// var/sadm/pkg, package folders made in it, and the process-wide package cache put back in its
// start-up state before and after each test.
#pragma once

#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

class PackageFixture : public testing::Test {
protected:
    PackageFixture();
    void SetUp() override;
    void TearDown() override;

    // The package directory's path.
    std::string Directory() const { return directory; }
    // Makes the package directory with the agent's own package in it.
    void MakeDirectory();
    // Makes the folder `instance` with a pkginfo file holding `text`; returns the file's path.
    std::string AddPackage(const std::string& instance, const std::string& text);
    // Writes a file or folder of another kind into the package directory.
    void AddFile(const std::string& name, const std::string& text);
    void AddFolder(const std::string& name);
    // Replaces the pkginfo file of `instance` (the package directory itself does not change).
    void Rewrite(const std::string& instance, const std::string& text);

    // Sleeps until the wall clock has passed into a new second, so that a change made now gives
    // the package directory a change time other than the one last seen.
    static void WaitForNextSecond();
    // What the engine does when it clears its inspector caches.
    static void ClearCaches();

    Testing::TemporaryFolder root;
    Testing::ScopedEnvironment environment;
    const std::string directory;
};
