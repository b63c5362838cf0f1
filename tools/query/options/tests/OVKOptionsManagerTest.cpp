// The query tools' folder options: defaults without settings, values from the settings, values
// kept for the life of the process, and settings files left as they were. The values are cached
// per process, so each case runs in a fresh process of its own (a re-executed death test).
#include "tools/query/options/OVKOptionsManager.h"

#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

namespace {

std::string PathOf(const FileLocation& location) {
    return UTF8ToStd(location.PathRef());
}

// What a settings file looks like on disk, for checking that nothing touched it.
struct FileState {
    bool exists = false;
    off_t size = 0;
    timespec modified{};
    mode_t mode = 0;
    std::string bytes;

    static FileState Of(const std::string& path) {
        FileState state;
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return state;
        state.exists = true;
        state.size = status.st_size;
        state.modified = status.st_mtim;
        state.mode = status.st_mode;
        state.bytes = Testing::ReadWholeFile(path);
        return state;
    }
    bool operator==(const FileState& other) const {
        return exists == other.exists && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && mode == other.mode &&
               bytes == other.bytes;
    }
};

class OVKOptionsManagerTest : public ConfigFilesFixture {
protected:
    OVKOptionsManagerTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Runs `check` in a fresh process; it returns an empty text when all is well, else what went
    // wrong, which the failing test shows.
    static void InFreshProcess(const std::function<std::string()>& check) {
        EXPECT_EXIT(
            {
                const std::string failure = check();
                std::cerr << failure;
                std::exit(failure.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    static std::string Expect(const std::string& what, const std::string& actual,
                              const std::string& expected) {
        if (actual == expected) return "";
        return what + ": '" + actual + "', expected '" + expected + "'\n";
    }
};

TEST_F(OVKOptionsManagerTest, WithoutSettingsTheDefaultsAreUsedAndNothingIsWritten) {
    Replace(paths.relay, "[Software\\Tarnel\\Morvane\\GlobalOptions]\nOther = 1\n");
    InFreshProcess([&] {
        const FileState relay = FileState::Of(paths.relay);
        const OVKOptionsManager& options = OVKOptionsManager::The();
        std::string failures =
            Expect("storage", PathOf(options.StorageLocation()), "/var/opt/ZELClient") +
            Expect("library", PathOf(options.LibLocation()), "/opt/ZELClient/ZELLib");
        if (Exists(paths.client)) failures += "the agent's settings file was created\n";
        if (!(FileState::Of(paths.relay) == relay)) failures += "the relay's file changed\n";
        return failures;
    });
}

TEST_F(OVKOptionsManagerTest, SettingsOfAnyFileNameTheFoldersAndAreKeptForTheRun) {
    struct Case {
        const char* file; // which settings file holds the values
        std::string ConfigFilePaths::*path;
    };
    for (const Case& which :
         {Case{"agent", &ConfigFilePaths::client}, Case{"relay", &ConfigFilePaths::relay}}) {
        SCOPED_TRACE(which.file);
        const std::string& file = paths.*which.path;
        Replace(file, "[Software\\Tarnel\\Morvane\\GlobalOptions]\n"
                      "StoragePath = /srv/agent%20data\nLibPath = /srv/lib1\n");
        ::chmod(file.c_str(), 0600);
        InFreshProcess([&] {
            const FileState before = FileState::Of(file);
            const OVKOptionsManager& options = OVKOptionsManager::The();
            std::string failures =
                Expect("storage", PathOf(options.StorageLocation()), "/srv/agent data");
            if (!(FileState::Of(file) == before)) failures += "the settings file changed\n";
            // Later changes of the files are not seen in this run.
            Replace(file, "[Software\\Tarnel\\Morvane\\GlobalOptions]\n"
                          "StoragePath = /srv/other\nLibPath = /srv/lib2\n");
            failures += Expect("library", PathOf(options.LibLocation()), "/srv/lib2");
            failures += Expect("storage again", PathOf(OVKOptionsManager::The().StorageLocation()),
                               "/srv/agent data");
            Replace(file, "[Software\\Tarnel\\Morvane\\GlobalOptions]\nLibPath = /srv/lib3\n");
            failures += Expect("library again", PathOf(options.LibLocation()), "/srv/lib2");
            return failures;
        });
        std::remove(file.c_str());
    }
}

TEST_F(OVKOptionsManagerTest, AnEmptySettingGivesTheEmptyLocation) {
    Replace(paths.client, "[Software\\Tarnel\\Morvane\\GlobalOptions]\nStoragePath = \"\"\n");
    InFreshProcess([&] {
        const OVKOptionsManager& options = OVKOptionsManager::The();
        std::string failures;
        if (!options.StorageLocation().IsEmpty())
            failures += "storage: '" + PathOf(options.StorageLocation()) + "', expected empty\n";
        failures += Expect("library", PathOf(options.LibLocation()), "/opt/ZELClient/ZELLib");
        return failures;
    });
}

} // namespace
