// Parsing "/etc/passwd" into the local-user cache, and clearing it.
#include "relevance/inspectors/sessions/LocalUsers.h"

#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/platformhelpers/OwnedFile.h"
#include "foundation/text/errors/ExceptionCopier.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "platform/root/UnixPlatformRoot.h"
#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const ExceptionCopierRegistration<EtcPasswdParseError> copier;

std::vector<LocalUser> s_localUserCache;
Instant s_lastModified = Instant::First();
Instant s_lastCleared = Instant::First();

constexpr std::int64_t kOneDay = 86400000000LL;

FileLocation PasswdLocation() {
    const std::string path = UnixPlatform::PlatformPath("/etc/passwd");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
    return FileLocation(UStringRef<UTF8>(bytes, bytes + path.size()));
}

std::string AsUTF8(const std::string& local) {
    return LocalTextAsUTF8(local.data(), local.size());
}

std::int64_t Id(const std::string& field) {
    return ReadAsciiDecimalNumeral(ConstData(field));
}

// Reads every account of the file into `users`.
void ReadAccounts(std::vector<LocalUser>& users) {
    const FileLocation location = PasswdLocation();
    OwnedFILE file = AutoFILEOpen(location, "r");
    if (!file) ThrowFileError(location, errno);
    ReadLocalUsers(file.Get(), location, users);
}

} // namespace

void ReadLocalUsers(std::FILE* stream, const FileLocation& location,
                    std::vector<LocalUser>& users) {
    char line[2048];
    for (;;) {
        std::memset(line, 0, sizeof line);
        if (std::fgets(line, sizeof line, stream) == nullptr) {
            if (std::ferror(stream)) ThrowFileError(location, errno);
            return;
        }
        const std::vector<std::string> fields = TokenizeLine(line);
        if (fields.size() <= 1) continue;
        if (fields.size() != 7) throw EtcPasswdParseError();
        users.push_back(LocalUser{AsUTF8(fields[0]), Id(fields[2]), Id(fields[3]),
                                  AsUTF8(fields[4]), AsUTF8(fields[5]), AsUTF8(fields[6])});
    }
}

namespace {

void OnClear(Instant& now, void* context) {
    ClearLocalUserCache(now, context);
}

CacheRegistrationBlock cache(&OnClear, nullptr);

} // namespace

ConstData EtcPasswdParseError::Message() const {
    return ConstData("Error parsing /etc/passwd");
}

std::vector<std::string> TokenizeLine(const std::string& line) {
    std::vector<std::string> fields;
    if (line.empty()) return fields;
    std::size_t start = 0;
    for (std::size_t colon; (colon = line.find(':', start)) != std::string::npos; start = colon + 1)
        fields.push_back(line.substr(start, colon - start));
    std::string last = line.substr(start);
    const std::size_t lineEnd = last.rfind('\n');
    if (lineEnd != std::string::npos) last.resize(lineEnd);
    fields.push_back(last);
    return fields;
}

void ParseEtcPasswd() {
    if (!s_localUserCache.empty()) return;
    // Filled only by a whole read: the accounts before a bad line would pass for the whole file
    // until the next clearing.
    std::vector<LocalUser> users;
    ReadAccounts(users);
    s_localUserCache.swap(users);
}

std::vector<LocalUser> GetLocalUserList() {
    ParseEtcPasswd();
    return s_localUserCache;
}

bool EtcPasswdModified() {
    UnixPlatform::UnixFileInfo info;
    const Instant modified =
        info.Set(PasswdLocation()) == 0 ? info.ModificationTime() : Instant::First();
    if (modified == s_lastModified) return false;
    s_lastModified = modified;
    return true;
}

void ClearLocalUserCache(Instant& now, void*) {
    const bool wentBack = s_lastCleared > now;
    const bool dayPassed = !wentBack && (now - s_lastCleared).Microseconds() > kOneDay;
    if (!wentBack && !dayPassed && !EtcPasswdModified()) return;
    s_lastCleared = now;
    s_localUserCache.clear();
    EtcPasswdModified();
}
