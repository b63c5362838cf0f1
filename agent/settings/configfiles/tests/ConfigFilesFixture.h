// A test fixture that points the settings layer at configuration and password files in a
// temporary folder, with helpers to write and read them.
#pragma once

#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/FileFormatCoding.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The settings files of every product, all in `folder`.
inline ConfigFilePaths ConfigFilePathsIn(const Testing::TemporaryFolder& folder) {
    ConfigFilePaths paths;
    paths.client = folder.Child("zelclient.config");
    paths.relay = folder.Child("zelrelay.config");
    paths.pluginPortal = folder.Child("zelpellmarch.config");
    paths.server = folder.Child("zelserver.config");
    paths.reportsServer = folder.Child("zeldashwell.config");
    paths.webUIService = folder.Child("zelvintrelservice.config");
    return paths;
}

// The settings-file text of the client setting `name` holding `value` (no effective date). A
// value that the file coding cannot carry is written as it stands.
inline std::string ClientSettingText(const std::string& name, std::string_view value) {
    const std::optional<std::string> coded = EncodeValueForFile(value);
    return "[" +
           SectionNameOfPath(StdToUTF8Ref("Software\\Tarnel\\Morvane\\Settings\\Client\\" + name)) +
           "]\nvalue = " + (coded ? *coded : std::string(value)) + "\n";
}

// The settings-file text of every (name, value) pair, in order.
inline std::string
ClientSettingsText(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::string content;
    for (const auto& [name, value] : settings)
        content += ClientSettingText(name, value);
    return content;
}

class ConfigFilesFixture : public ::testing::Test {
protected:
    ConfigFilesFixture() : paths(ConfigFilePathsIn(folder)) {
        UseConfigFiles(paths);
        passwordPaths.client = folder.Child("zelclient.obf");
        passwordPaths.server = folder.Child("zelserver.obf");
        passwordPaths.reportsServer = folder.Child("zeldashwell.obf");
        passwordPaths.pluginPortal = folder.Child("zelpellmarch.obf");
        passwordPaths.relay = folder.Child("zelrelay.obf");
        configobfuscator::UsePasswordFiles(passwordPaths);
    }

    // Puts `content` at `path` as a new file (a new inode), as an editor or installer would.
    static void Replace(const std::string& path, const std::string& content) {
        const std::string fresh = path + ".new";
        std::FILE* file = std::fopen(fresh.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
        ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
    }
    static std::string Read(const std::string& path) { return Testing::ReadWholeFile(path); }
    static bool Exists(const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0;
    }

    // Text of a value read through the registry, or "<none>".
    static std::string Get(const std::string& path, const std::string& name,
                           bool* fromClient = nullptr) {
        AutoUString<UTF8> value;
        if (!GetRegString(0, StdToUTF8Ref(path), StdToUTF8Ref(name), value, fromClient))
            return "<none>";
        return UTF8ToStd(value);
    }
    static bool Set(const std::string& path, const std::string& name, const std::string& value) {
        return SetRegString(0, StdToUTF8Ref(path), StdToUTF8Ref(name), StdToUTF8Ref(value));
    }

    Testing::TemporaryFolder folder;
    ConfigFilePaths paths;
    configobfuscator::PasswordFilePaths passwordPaths;
};

// An empty agent settings file, read again, under the locale the test is given ("C" or
// "C.UTF-8").
class EmptySettingsFixture : public ConfigFilesFixture,
                             public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
    }

    Testing::ScopedLocale locale;
};
