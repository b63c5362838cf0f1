// The password files: cached reads, the start-up re-protection pass and the writes.
#include "agent/settings/configfiles/ConfigObfuscator.h"

#include "agent/settings/configfiles/ConfigFileFormat.h"
#include "agent/settings/configfiles/SettingsBuild.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/TextObfuscator.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/io/platformhelpers/AccessLock.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

namespace configobfuscator {
namespace {

struct PasswordFile {
    std::string path;
    // Loaded on first use; afterwards changed only by this module's own writes.
    std::optional<ConfigDictionary> cache;
};

// The relay's file, read only, follows the four writable ones.
constexpr std::size_t cRelayFile = 4;

struct PasswordFiles {
    PasswordFiles() { Assign(PasswordFilePaths()); }
    void Assign(const PasswordFilePaths& paths) {
        files = {PasswordFile{paths.server, {}}, PasswordFile{paths.reportsServer, {}},
                 PasswordFile{paths.client, {}}, PasswordFile{paths.pluginPortal, {}},
                 PasswordFile{paths.relay, {}}};
    }
    // By ConfigObfuscatorFile number, then the relay's.
    std::array<PasswordFile, 5> files;
    AccessLock lock;
};

PasswordFiles& ThePasswordFiles() {
    static PasswordFiles passwordFiles;
    return passwordFiles;
}

bool IsWritableFile(int file) {
    return file >= ZELServerOBFFile && file <= ZELPellmarchOBFFile;
}

bool IsAscii(const std::string& text) {
    return IsUSAscii(reinterpret_cast<const unsigned char*>(text.data()),
                     reinterpret_cast<const unsigned char*>(text.data() + text.size()));
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// `text` in the content exchange character set, characters it lacks substituted.
std::string InExchangeCharacterSet(const UStringRef<UTF8>& text) {
    const auto converted = Transcoder<IANANamedTextEncoding, UTF8>(GetZQVNamedTextEncoding())(
        text, CharacterSet::Substitute);
    return std::string(reinterpret_cast<const char*>(converted.begin()), converted.SizeInUnits());
}

// The key name as a file keeps it.
std::string StoredKeyName(const UStringRef<UTF8>& keyName) {
    std::string key = UTF8ToStd(keyName);
    return IsAscii(key) ? key : InExchangeCharacterSet(keyName);
}

// Bytes of the content exchange character set as UTF-8; throws when they do not convert.
std::string ExchangeToUTF8(const std::string& bytes) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const UStringRef<IANANamedTextEncoding> text(GetZQVNamedTextEncoding(), begin,
                                                 begin + bytes.size());
    return UTF8ToStd(Transcoder<UTF8, IANANamedTextEncoding>()(text, CharacterSet::Stop));
}

// The stored value of `keyName` in `dictionary`, loaded from `path` when it is none. Called with
// the lock held when `dictionary` is a cache.
std::string GetPasswordFromFile(const std::string& path,
                                std::optional<ConfigDictionary>& dictionary,
                                const UStringRef<UTF8>& keyName) {
    if (keyName.IsEmpty() || !Exists(path)) return {};
    if (!dictionary) dictionary = LoadConfigFile(path);
    if (!dictionary) return {};
    return DecodePasswordFromDictionary(dictionary->Get(StoredKeyName(keyName) + ":value"));
}

std::string LookUp(PasswordFile& file, const UStringRef<UTF8>& keyName, bool freeAfter) {
    if (freeAfter) {
        std::optional<ConfigDictionary> fresh;
        return GetPasswordFromFile(file.path, fresh, keyName);
    }
    AccessLocker locker(ThePasswordFiles().lock);
    return GetPasswordFromFile(file.path, file.cache, keyName);
}

bool LoadOrCreate(PasswordFile& file) {
    if (file.cache) return true;
    if (!Exists(file.path)) {
        const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Another process may have made it since: then it is read as that process left it.
        if (fd < 0 && errno != EEXIST) return false;
        if (fd >= 0) ::close(fd);
    }
    file.cache = LoadConfigFile(file.path);
    return file.cache.has_value();
}

// The password file's owner and group are given back to the new file relative to the folder the
// walk opened, never through a link put at its name.
bool WritePasswordFile(const PasswordFile& file) {
    std::optional<UnixPlatform::WalkedEntry> entry;
    struct stat before {};
    try {
        entry.emplace(UnixPlatform::WalkTo(FileLocation(StdToUTF8Ref(file.path)),
                                           UnixPlatform::LastLink::Followed));
    } catch (const FileIOError&) {
        return false;
    }
    if (::fstatat(entry->Folder(), entry->Name(), &before, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(before.st_mode))
        return false;
    if (!ReplaceConfigFile(*file.cache, file.path, ReplacementMode{before.st_mode & 07777, true}))
        return false;
    struct stat after {};
    if (::fstatat(entry->Folder(), entry->Name(), &after, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(after.st_mode) &&
        (after.st_uid != before.st_uid || after.st_gid != before.st_gid)) {
        // The result stays that of the rename: the values are stored either way.
        [[maybe_unused]] const int changed = ::fchownat(
            entry->Folder(), entry->Name(), before.st_uid, before.st_gid, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

} // namespace

void UsePasswordFiles(const PasswordFilePaths& paths) {
    auto& passwordFiles = ThePasswordFiles();
    AccessLocker locker(passwordFiles.lock);
    passwordFiles.Assign(paths);
}

std::string DecodePasswordFromDictionary(const std::string* text) {
    if (!text) return {};
    if (IsAscii(*text) && text->find('%') == std::string::npos) return *text;
    try {
        if (text->find('%') == std::string::npos) return ExchangeToUTF8(*text);
        return UTF8ToStd(PercentDecodeToUTF8WithEncoding(
            StdToUTF8Ref(*text), GetZQVNamedTextEncoding(), CharacterSet::Stop));
    } catch (const std::exception&) {
        return {};
    }
}

std::string DecodeSectionFromDictionary(const std::string& text) {
    std::string decoded = DecodePasswordFromDictionary(&text);
    const std::size_t cut = decoded.rfind(":value");
    if (cut != std::string::npos) decoded.erase(cut);
    return decoded;
}

bool UpdatePasswordFile(int file, const UStringRef<UTF8>& keyName, const UStringRef<UTF8>& value) {
    // The query tools must never change what the agent keeps.
    if (IsQueryToolSettingsBuild()) return false;
    if (!IsWritableFile(file) || keyName.IsEmpty()) return false;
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

AutoUString<UTF8> RetrievePasswordFromFile(const UStringRef<UTF8>& keyName, bool freeAfter) {
    auto& files = ThePasswordFiles().files;
    for (const std::size_t file : {std::size_t{ZELClientOBFFile}, std::size_t{ZELServerOBFFile},
                                   cRelayFile, std::size_t{DashwellOBFFile}}) {
        const std::string value = LookUp(files[file], keyName, freeAfter);
        if (!value.empty()) return StdToUTF8(value);
    }
    return AutoUString<UTF8>();
}

bool ExistClientObfuscatedKey(const UStringRef<UTF8>& keyName) {
    return !LookUp(ThePasswordFiles().files[ZELClientOBFFile], keyName, true).empty();
}

bool ExistsObfuscatorFile(int file) {
    if (file < ZELServerOBFFile || file > ZELClientOBFFile) return false;
    auto& passwordFiles = ThePasswordFiles();
    AccessLocker locker(passwordFiles.lock);
    return Exists(passwordFiles.files[static_cast<std::size_t>(file)].path);
}

bool UpdateComponentPasswordFile(const UStringRef<UTF8>&, const UStringRef<UTF8>&) {
    return false;
}

void CheckAndRewritePasswordFile(int file, const PasswordRewrite& rewrite) {
    if (!IsWritableFile(file)) return;
    std::string path;
    {
        auto& passwordFiles = ThePasswordFiles();
        AccessLocker locker(passwordFiles.lock);
        path = passwordFiles.files[static_cast<std::size_t>(file)].path;
    }
    if (!Exists(path)) return;
    const std::optional<ConfigDictionary> stored = LoadConfigFile(path);
    if (!stored) return;
    for (const ConfigDictionary::Entry& entry : stored->Entries()) {
        // Only values are passed: a section line holds none.
        if (!entry.value) continue;
        const std::string current = DecodePasswordFromDictionary(&*entry.value);
        const AutoUString<UTF8> replacement = rewrite(StdToUTF8Ref(current));
        if (replacement.IsEmpty()) continue;
        UpdatePasswordFile(file, StdToUTF8Ref(DecodeSectionFromDictionary(entry.key)), replacement);
    }
}

void PurgeKeySourceHistory() {
    if (IsQueryToolSettingsBuild()) return;
    PurgeIVHistory();
}

void FixPermissionsOfSecuritySetup() {
    if (IsQueryToolSettingsBuild()) return;
    FixPermissionOfSaltFiles();
    FixPermissionOfIVHistoryFiles();
}

} // namespace configobfuscator
