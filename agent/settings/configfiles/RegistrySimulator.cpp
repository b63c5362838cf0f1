// The registry-style store on the configuration files: module state, the re-check of the files,
// the lookups with their ranking of files, the writes to the agent's file and the enumeration of
// sections.
#include "agent/settings/configfiles/RegistrySimulator.h"

#include "agent/settings/configfiles/ConfigFileFormat.h"
#include "agent/settings/configfiles/SettingsBuild.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/platformhelpers/AccessLock.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// What a file was when it was last parsed; a file is taken as changed when any of it differs
// (our own rewrites rename a new file into place, so the inode alone already tells).
struct FileStamp {
    std::int64_t mtimeMicroseconds = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileStamp{std::int64_t{status.st_mtim.tv_sec} * 1000000 + status.st_mtim.tv_nsec / 1000,
                     status.st_dev, status.st_ino, status.st_size};
}

struct ConfigFile {
    std::string path;
    DictType type;
    std::optional<ConfigDictionary> dictionary;
    // The file as last parsed; none when never parsed or missing then.
    std::optional<FileStamp> stamp;
};

// Indexes into Registry::files, in read order.
enum FileIndex { Client, Relay, PluginPortal, Server, ReportsServer, WebUIService, FileCount };

struct Registry {
    Registry() { Assign(ConfigFilePaths()); }
    void Assign(const ConfigFilePaths& paths) {
        files = {ConfigFile{paths.client, ClientDict, {}, {}},
                 ConfigFile{paths.relay, RelayDict, {}, {}},
                 ConfigFile{paths.pluginPortal, PluginPortalDict, {}, {}},
                 ConfigFile{paths.server, ServerDict, {}, {}},
                 ConfigFile{paths.reportsServer, ReportsServerDict, {}, {}},
                 ConfigFile{paths.webUIService, ReportsServerDict, {}, {}}};
        initialized = false;
        noConfigChanges = false;
    }

    std::array<ConfigFile, FileCount> files;
    // The files have been checked since the last request to re-check.
    std::atomic<bool> initialized{false};
    bool noConfigChanges = false;
    // A write batch is open: rewrites of the agent's file wait for its commit.
    bool batching = false;
    bool batchChanged = false;
    // The batch's changes call for the file to be read again once written.
    bool batchReload = false;
    // The last rewrite of the agent's file failed: its dictionary holds values the file lacks.
    bool clientWriteFailed = false;
    AccessLock lock;
};

// Made on first use, so that settings can be read from static initialisation on; lives until
// exit.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

ConfigFile& File(FileIndex index) {
    return TheRegistry().files[index];
}

ConfigDictionary* ClientDictionary() {
    auto& client = File(Client);
    return client.dictionary ? &*client.dictionary : nullptr;
}

bool IsNewer(const ConfigFile& file) {
    const auto now = StampOf(file.path);
    return now ? now != file.stamp : file.stamp.has_value();
}

void InitDefaultConfig(const std::string& path) {
    if (StampOf(path)) return;
    const std::string seed = path + ".default";
    if (!StampOf(seed)) {
        std::fprintf(stderr, "No default config file found: %s\n", seed.c_str());
        return;
    }
    try {
        CopyFile(FileLocation(StdToUTF8(seed)), FileLocation(StdToUTF8(path)));
    } catch (...) {
        std::fprintf(stderr, "Error copying default config file\n");
    }
}

// Adds read permission for owner, group and others; a failing change throws the file error.
void EnsureReadByEveryone(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return;
    if (::chmod(path.c_str(), (status.st_mode & 07777) | 0444) != 0)
        ThrowFileError(FileLocation(StdToUTF8(path)), errno);
}

// Brings one file's dictionary up to date. False when a managed file is missing; the files after
// it are then not checked in this pass.
bool GetAndParseConfigFile(ConfigFile& file, bool manage) {
    if (manage) InitDefaultConfig(file.path);
    const auto now = StampOf(file.path);
    if (!now) {
        const int error = errno;
        file.stamp.reset();
        file.dictionary.reset();
        if (!manage) return true;
        errno = error;
        std::perror(("Could not find config file '" + file.path + "'").c_str());
        return false;
    }
    if (now != file.stamp) {
        file.stamp = now;
        file.dictionary = LoadConfigFile(file.path);
        if (!file.dictionary && IsQueryToolSettingsBuild())
            std::fprintf(stderr, "Cannot load %s file. Possible permissions error.\n",
                         file.path.c_str());
    }
    if (manage) EnsureReadByEveryone(file.path);
    return true;
}

void ParseConfigFiles() {
    auto& registry = TheRegistry();
    const bool manageClient = !registry.noConfigChanges && !IsQueryToolSettingsBuild();
    if (!GetAndParseConfigFile(File(Client), manageClient)) return;
    if (!GetAndParseConfigFile(File(Relay), false)) return;
    if (!GetAndParseConfigFile(File(PluginPortal), false)) return;
    if (File(Relay).dictionary) {
        // A relay's computer has no server file of its own to consult.
        File(Server).dictionary.reset();
        File(Server).stamp.reset();
    } else if (!GetAndParseConfigFile(File(Server), false)) {
        return;
    }
    if (!GetAndParseConfigFile(File(ReportsServer), false)) return;
    GetAndParseConfigFile(File(WebUIService), false);
}

// Forgets the agent's file as parsed: the next access reads it again.
void ForgetClientFile() {
    File(Client).stamp.reset();
    File(Client).dictionary.reset();
    TheRegistry().initialized = false;
}

// Rewrites the agent's file from its dictionary and makes it readable by everyone; inside a
// write batch, only notes that the batch's commit is to rewrite it.
bool DumpClientConfigFile() {
    const auto& client = File(Client);
    if (!client.dictionary) return false;
    if (TheRegistry().batching) {
        TheRegistry().batchChanged = true;
        return true;
    }
    TheRegistry().clientWriteFailed =
        !ReplaceConfigFile(*client.dictionary, client.path, ReplacementMode{0666, false});
    if (TheRegistry().clientWriteFailed) return false;
    struct stat status {};
    if (::stat(client.path.c_str(), &status) == 0)
        ::chmod(client.path.c_str(), (status.st_mode & 07777) | 0444);
    return true;
}

std::string KeyOf(const UStringRef<UTF8>& path, const UStringRef<UTF8>& name) {
    return SectionNameOfPath(path) + ":" + UTF8ToStd(name);
}

bool IsPairedValueName(const std::string& name) {
    const std::string lowered = AsciiLowered(name);
    return lowered == "value" || lowered == "effective date";
}

template <class T>
bool GetRegNumber(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  T& value) {
    AutoUString<UTF8> text;
    if (!GetRegString(root, path, name, text)) return false;
    return TryReadAsciiDecimalNumeral(ConstData(text.begin(), text.end()), value) ==
           ReadNumeralResult::Success;
}

} // namespace

void UseConfigFiles(const ConfigFilePaths& paths) {
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    registry.Assign(paths);
}

const ByteSet& SafeByteSet() {
    static const ByteSet set = [] {
        ByteSet bytes = Ascii::Alphanumeric_();
        for (char extra : std::string_view(" -[\\]"))
            bytes.Add(static_cast<std::uint8_t>(extra));
        return bytes;
    }();
    return set;
}

std::string SectionNameOfPath(const UStringRef<UTF8>& path) {
    // Most paths hold only safe bytes and are their own section name: every setting look-up
    // passes here, so those skip the encoder.
    const ConstData bytes(reinterpret_cast<const std::uint8_t*>(path.begin()), path.SizeInUnits());
    if (SafeByteSet().ContainsAll(bytes)) return UTF8ToStd(path);
    return UTF8ToStd(PercentEncodeUTF8(path, SafeByteSet()));
}

std::string_view SettingNameProblem(std::string_view name) {
    if (name.find('\\') != std::string_view::npos)
        return "Setting name holds a backslash, the settings file's path separator";
    if (ValidateEncoding(StdToUTF8Ref(name)).IsFailure()) return "Setting name is not UTF-8 text";
    return "";
}

void ReparseConfigFile() {
    if (IsQueryToolSettingsBuild()) SetConfigFileToReparse();
    auto& registry = TheRegistry();
    if (registry.initialized) return;
    AccessLocker locker(registry.lock);
    if (registry.initialized) return;
    registry.initialized = true;
    ParseConfigFiles();
}

void SetConfigFileToReparse() {
    if (AnyConfigIsNewer()) TheRegistry().initialized = false;
}

bool AnyConfigIsNewer() {
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    for (int index = 0; index < FileCount; ++index) {
        if (index == Server && File(Relay).dictionary) continue;
        if (IsNewer(registry.files[index])) return true;
    }
    return false;
}

Instant GetLastConfigParsedTime() {
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    std::int64_t latest = 0;
    for (const auto& file : registry.files)
        if (file.stamp) latest = std::max(latest, file.stamp->mtimeMicroseconds);
    return Instant(latest);
}

void DoNotChangeConfigFile() {
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    registry.noConfigChanges = true;
}

bool RegKeyExists(std::int32_t, const UStringRef<UTF8>& path) {
    ReparseConfigFile();
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    const std::string section = SectionNameOfPath(path);
    for (const auto& file : registry.files)
        if (file.dictionary && file.dictionary->Find(section) >= 0) return true;
    return false;
}

bool RegKeyClientExists(const UStringRef<UTF8>& path, const UStringRef<UTF8>& name) {
    const auto* client = ClientDictionary();
    return client && client->Get(KeyOf(path, name));
}

bool RegKeyForComponentExists(const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                              AutoUString<UTF8>& value) {
    value = AutoUString<UTF8>();
    if (IsQueryToolSettingsBuild()) return false;
    const auto* client = ClientDictionary();
    const std::string* found = client ? client->Get(KeyOf(path, name)) : nullptr;
    if (!found) return false;
    value = StdToUTF8(*found);
    return true;
}

DictType GetContainingDictionary(const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                                 bool& found, AutoUString<UTF8>& value) {
    const std::string key = KeyOf(path, name);
    for (const auto& file : TheRegistry().files) {
        const std::string* text = file.dictionary ? file.dictionary->Get(key) : nullptr;
        if (!text) continue;
        found = true;
        value = StdToUTF8(*text);
        return file.type;
    }
    found = false;
    value = AutoUString<UTF8>();
    return NoDict;
}

bool GetRegString(std::int32_t, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  AutoUString<UTF8>& value, bool* fromClient) {
    ReparseConfigFile();
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    value = AutoUString<UTF8>();
    const std::string asked = UTF8ToStd(name);
    if (IsPairedValueName(asked)) {
        bool valueFound = false, dateFound = false;
        AutoUString<UTF8> valueText, dateText;
        const DictType v = GetContainingDictionary(path, U8("value"), valueFound, valueText);
        const DictType d = GetContainingDictionary(path, U8("effective date"), dateFound, dateText);
        const bool askedValue = AsciiLowered(asked) == "value";
        const DictType mine = askedValue ? v : d;
        const DictType other = askedValue ? d : v;
        if (mine > other) return false;
        if (fromClient) *fromClient = mine == ClientDict;
        value = askedValue ? valueText : dateText;
        return askedValue ? valueFound : dateFound;
    }
    const std::string key = KeyOf(path, name);
    for (int index = 0; index < FileCount; ++index) {
        const auto& dictionary = registry.files[index].dictionary;
        const std::string* text = dictionary ? dictionary->Get(key) : nullptr;
        if (fromClient && index == Client) *fromClient = text != nullptr;
        if (!text) continue;
        value = StdToUTF8(*text);
        return true;
    }
    return false;
}

bool GetRegUint32(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  std::uint32_t& value) {
    return GetRegNumber(root, path, name, value);
}

bool GetRegInt64(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                 std::int64_t& value) {
    return GetRegNumber(root, path, name, value);
}

bool GetRegUint64(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  std::uint64_t& value) {
    return GetRegNumber(root, path, name, value);
}

bool SetRegString(std::int32_t, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  const UStringRef<UTF8>& value) {
    if (IsQueryToolSettingsBuild()) return false;
    ReparseConfigFile();
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    auto* client = ClientDictionary();
    if (!client) return false;
    const std::string section = SectionNameOfPath(path);
    const std::string valueName = UTF8ToStd(name);
    const std::string text = UTF8ToStd(value);
    if (!ConfigValueFits(section, valueName, text)) return false;
    // The file already holds the value: nothing to rewrite.
    const std::string* held = client->Get(section + ":" + valueName);
    if (held && *held == text && !registry.clientWriteFailed) return true;
    client->Set(section, std::nullopt);
    client->Set(section + ":" + valueName, std::string_view(text));
    return DumpClientConfigFile();
}

bool SetRegUint32(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  std::uint32_t value, bool) {
    return SetRegString(root, path, name, NumeralText(MakeAsciiDecimalNumeral(value)));
}

bool SetRegInt64(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                 std::int64_t value) {
    return SetRegString(root, path, name, NumeralText(MakeAsciiSignedDecimalNumeral64(value)));
}

bool SetRegUint64(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  std::uint64_t value) {
    return SetRegString(root, path, name, NumeralText(MakeAsciiDecimalNumeral64(value)));
}

namespace {

// Takes the value `name` of `path` from the agent's dictionary; false when it is not loaded.
bool DeleteFromClientDictionary(const UStringRef<UTF8>& path, const UStringRef<UTF8>& name) {
    auto* client = ClientDictionary();
    if (!client) return false;
    const std::string section = SectionNameOfPath(path);
    client->Set(section, std::nullopt);
    client->Set(section + ":" + UTF8ToStd(name), std::nullopt);
    return true;
}

} // namespace

bool DeleteRegString(std::int32_t, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name) {
    if (IsQueryToolSettingsBuild()) return false;
    ReparseConfigFile();
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    return DeleteFromClientDictionary(path, name) && DumpClientConfigFile();
}

bool DeleteRegSection(std::int32_t, const UStringRef<UTF8>& path) {
    if (IsQueryToolSettingsBuild()) return false;
    ReparseConfigFile();
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    auto* client = ClientDictionary();
    if (!client) return false;
    client->ClearValuesUnder(SectionNameOfPath(path));
    if (!DumpClientConfigFile()) return false;
    // Reload the rewritten file at the next access, so that the emptied section is gone from
    // memory as well. The stamp is dropped rather than compared, since a rewrite within the
    // file system's timestamp granularity could look unchanged.
    if (registry.batching) {
        registry.batchReload = true;
        return true;
    }
    File(Client).stamp.reset();
    registry.initialized = false;
    return true;
}

bool GetRegNextSectionName(std::int32_t& position, AutoUString<UTF8>& path) {
    ReparseConfigFile();
    auto& registry = TheRegistry();
    AccessLocker locker(registry.lock);
    const ConfigFile* order[] = {&File(Client),
                                 File(Relay).dictionary ? &File(Relay) : &File(Server),
                                 &File(ReportsServer), &File(PluginPortal)};
    std::int64_t before = 0;
    for (const ConfigFile* file : order) {
        if (!file->dictionary) continue;
        const auto& dictionary = *file->dictionary;
        const std::int64_t start = std::max<std::int64_t>(position, before) - before;
        const long index = dictionary.NextSection(static_cast<long>(start) - 1);
        if (index >= 0) {
            path =
                PercentDecodeUTF8(StdToUTF8Ref(dictionary.At(static_cast<std::size_t>(index)).key));
            position = static_cast<std::int32_t>(before + index + 1);
            return true;
        }
        before += static_cast<std::int64_t>(dictionary.Size());
        if (position < before) position = static_cast<std::int32_t>(before);
    }
    return false;
}

RegWriteBatch::RegWriteBatch() {
    auto& registry = TheRegistry();
    registry.lock.Lock();
    try {
        if (registry.batching) throw std::logic_error("settings write batches do not nest");
        ReparseConfigFile();
    } catch (...) {
        registry.lock.Unlock();
        throw;
    }
    registry.batching = true;
    registry.batchChanged = registry.batchReload = false;
}

bool RegWriteBatch::Commit() {
    auto& registry = TheRegistry();
    if (!registry.batching) return true;
    registry.batching = false;
    if (!registry.batchChanged) return true;
    registry.batchChanged = false;
    const bool written = DumpClientConfigFile();
    // What was not written must not stay in memory either.
    if (!written || registry.batchReload) ForgetClientFile();
    registry.batchReload = false;
    return written;
}

RegWriteBatch::~RegWriteBatch() {
    auto& registry = TheRegistry();
    if (registry.batching) {
        registry.batching = false;
        if (registry.batchChanged) ForgetClientFile();
        registry.batchChanged = registry.batchReload = false;
    }
    registry.lock.Unlock();
}

RegStringBulkDeleter::RegStringBulkDeleter() {
    auto& registry = TheRegistry();
    registry.lock.Lock();
    if (IsQueryToolSettingsBuild()) return;
    try {
        ReparseConfigFile();
    } catch (...) {
        registry.lock.Unlock();
        throw;
    }
}

RegStringBulkDeleter::~RegStringBulkDeleter() {
    try {
        Commit();
    } catch (...) {
        // Only a lack of memory gets here; the file keeps its previous content.
    }
    TheRegistry().lock.Unlock();
}

bool RegStringBulkDeleter::DeleteRegStringBulk(std::int32_t, const UStringRef<UTF8>& path,
                                               const UStringRef<UTF8>& name) const {
    if (IsQueryToolSettingsBuild()) return false;
    if (!DeleteFromClientDictionary(path, name)) return false;
    pending_ = true;
    return true;
}

bool RegStringBulkDeleter::Commit() const {
    if (!pending_) return true;
    pending_ = false;
    return DumpClientConfigFile();
}
