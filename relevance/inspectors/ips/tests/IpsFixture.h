// IPS images and repositories for tests: a temporary platform root (ZEL_PLATFORM_ROOT) in which
// a test writes the image "var/pkg" (settings file and catalogs) or repositories, and catalog
// documents made from a compact description of packages.
#pragma once

#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One catalog version entry: package stem, version text, states (image catalogs only).
struct CatalogEntry {
    std::string stem;
    std::string version;
    std::vector<int> states;
};

// The "catalog.base.C" document of one publisher's entries.
std::string BaseCatalog(const std::string& publisher, const std::vector<CatalogEntry>& entries,
                        bool withStates = true);

// One dependency or summary entry: stem, version, action lines.
struct ActionEntry {
    std::string stem;
    std::string version;
    std::vector<std::string> actions;
};

// The "catalog.dependency.C" or "catalog.summary.C" document of one publisher's entries.
std::string ActionCatalog(const std::string& publisher, const std::vector<ActionEntry>& entries);

class IpsFixture : public testing::Test {
protected:
    IpsFixture();
    void SetUp() override;

    // The system image's folder below the platform root.
    std::string ImageFolder() const { return image; }
    // Writes `text` to the file `name` below the image folder (folders made as needed).
    void WriteImageFile(const std::string& name, const std::string& text);
    // Writes `text` to `path` (folders made as needed).
    static void WriteFile(const std::string& path, const std::string& text);
    // A settings file and a base catalog for the system image.
    void MakeImage(const std::string& settings, const std::string& catalog);

    Testing::TemporaryFolder root;
    Testing::ScopedEnvironment environment;
    const std::string image;
};
