// What the pending restarts need of a test process: a storage folder with its global data folder
// (set by each reset unless the test set one: some fixtures forget the storage bases; the global
// folder is made in either) and an option
// store for the boot-time mark, fixed at its first use, and a boot time that the test chooses.
#pragma once

#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/restarts/UnixPendingRestarts.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Testing {

struct PendingRestartStorage {
    TemporaryFolder folder;
    FakeOptionValues options;
    std::int64_t boot = 365 * 86400;

    // The process's one storage folder and option store.
    static PendingRestartStorage& The() {
        static PendingRestartStorage storage;
        return storage;
    }
    static std::string ListFile() {
        return UTF8ToStd(StoragePath::GetGlobalLocation().PathRef()) + "/" +
               cPendingRestartListFile;
    }
    // No mark, no list file, the first boot, a fresh process's memory.
    static void Reset() {
        if (!StorageSet())
            StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(The().folder.Path())));
        // A test's own storage folder may lack the global data folder the list lives in.
        std::filesystem::create_directories(UTF8ToStd(StoragePath::GetGlobalLocation().PathRef()));
        The().options.global.values.clear();
        // The options manager may be bound to another test's store: no mark there either.
        OptionsManager::The().SetBootTime("");
        ::unlink(ListFile().c_str());
        The().boot = 365 * 86400;
        UnixPlatform::SetBootTimeSource([] { return The().boot; });
        ClearPendingRestarts();
    }
    static void Release() {
        ClearPendingRestarts();
        UnixPlatform::SetBootTimeSource(nullptr);
        ::unlink(ListFile().c_str());
    }

private:
    static bool StorageSet() {
        try {
            StoragePath::GetStorageLocation();
            return true;
        } catch (const UnsetStorageLocation&) {
            return false;
        }
    }
    PendingRestartStorage() {
        ::mkdir((folder.Path() + "/__ZELData").c_str(), 0700);
        ::mkdir((folder.Path() + "/__ZELData/__Global").c_str(), 0700);
        OptionsManager::InstallOptionValues(options);
    }
};

} // namespace Testing
