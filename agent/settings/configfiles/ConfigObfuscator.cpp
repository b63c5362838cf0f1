// Writing protected values into the password files.
#include "agent/settings/configfiles/ConfigObfuscator.h"

#include "agent/settings/configfiles/ConfigFileFormat.h"
#include "agent/settings/configfiles/SettingsBuild.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/io/platformhelpers/AccessLock.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>

namespace configobfuscator {
namespace {

struct PasswordFile {
    std::string path;
    // Loaded on first use; afterwards changed only by this module's own writes.
    std::optional<ConfigDictionary> cache;
};

struct PasswordFiles {
    PasswordFiles() { Assign(PasswordFilePaths()); }
    void Assign(const PasswordFilePaths& paths) {
        files = {PasswordFile{paths.server, {}}, PasswordFile{paths.reportsServer, {}},
                 PasswordFile{paths.client, {}}, PasswordFile{paths.pluginPortal, {}}};
    }
    // By ConfigObfuscatorFile number.
    std::array<PasswordFile, 4> files;
    AccessLock lock;
};

PasswordFiles& ThePasswordFiles() {
    static PasswordFiles passwordFiles;
    return passwordFiles;
}

bool IsAscii(const std::string& text) {
    return IsUSAscii(reinterpret_cast<const unsigned char*>(text.data()),
                     reinterpret_cast<const unsigned char*>(text.data() + text.size()));
}

// `text` in the content exchange character set, characters it lacks substituted.
std::string InExchangeCharacterSet(const UStringRef<UTF8>& text) {
    const auto converted = Transcoder<IANANamedTextEncoding, UTF8>(GetZQVNamedTextEncoding())(
        text, CharacterSet::Substitute);
    return std::string(reinterpret_cast<const char*>(converted.begin()), converted.SizeInUnits());
}

bool LoadOrCreate(PasswordFile& file) {
    if (file.cache) return true;
    struct stat status {};
    if (::stat(file.path.c_str(), &status) != 0) {
        const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::close(fd);
    }
    file.cache = LoadConfigFile(file.path);
    return file.cache.has_value();
}

bool WritePasswordFile(const PasswordFile& file) {
    struct stat before {};
    if (::stat(file.path.c_str(), &before) != 0) return false;
    if (!ReplaceConfigFile(*file.cache, file.path, ReplacementMode{before.st_mode & 07777, true}))
        return false;
    struct stat after {};
    if (::stat(file.path.c_str(), &after) == 0 &&
        (after.st_uid != before.st_uid || after.st_gid != before.st_gid)) {
        // The result stays that of the rename: the values are stored either way.
        [[maybe_unused]] const int changed =
            ::chown(file.path.c_str(), before.st_uid, before.st_gid);
    }
    return true;
}

} // namespace

void UsePasswordFiles(const PasswordFilePaths& paths) {
    auto& passwordFiles = ThePasswordFiles();
    AccessLocker locker(passwordFiles.lock);
    passwordFiles.Assign(paths);
}

bool UpdatePasswordFile(int file, const UStringRef<UTF8>& keyName, const UStringRef<UTF8>& value) {
    // The query tools must never change what the agent keeps.
    if (IsQueryToolSettingsBuild()) return false;
    if (file < ZELServerOBFFile || file > ZELPellmarchOBFFile || keyName.IsEmpty()) return false;
    auto& passwordFiles = ThePasswordFiles();
    AccessLocker locker(passwordFiles.lock);
    auto& target = passwordFiles.files[static_cast<std::size_t>(file)];
    std::string key = UTF8ToStd(keyName);
    std::string text = UTF8ToStd(value);
    if (!IsAscii(key) || !IsAscii(text)) {
        key = InExchangeCharacterSet(keyName);
        text = InExchangeCharacterSet(value);
    }
    if (!ConfigValueFits(key, "value", text) || !LoadOrCreate(target)) return false;
    target.cache->Set(key, std::nullopt);
    target.cache->Set(key + ":value", std::string_view(text));
    return WritePasswordFile(target);
}

} // namespace configobfuscator
