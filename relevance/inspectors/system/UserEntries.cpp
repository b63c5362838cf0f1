// Login records and users. Names are looked up in the password database in the local code page
// they were read in, into a buffer of the size the system asks for, found once.
#include "relevance/inspectors/system/UserEntries.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/io/system/UserByName.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"
#include "relevance/inspectors/system/InspectorText.h"

#include <pwd.h>
#include <unistd.h>

#include <memory>

namespace {

long PasswordBufferSize() {
    static const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return size;
}

std::string AsUTF8(const std::string& local) {
    return LocalTextAsUTF8(local.data(), local.size());
}

} // namespace

void UserEntries::Load() {
    records_ = UnixPlatform::ReadLoginRecords();
}

const UnixPlatform::LoginRecord& UserEntries::At(int i) const {
    if (i < 0 || i >= Count()) throw NoSuchObject();
    return records_[static_cast<std::size_t>(i)];
}

std::string UserEntries::GetName(int i) const {
    return AsUTF8(At(i).user);
}

std::string UserEntries::GetTty(int i) const {
    return AsUTF8(At(i).line);
}

std::string UserEntries::GetHost(int i) const {
    return AsUTF8(At(i).host);
}

std::int64_t UserEntries::GetPid(int i) const {
    return At(i).pid;
}

bool UserEntries::IsUserType(int i) const {
    return i >= 0 && i < Count() &&
           records_[static_cast<std::size_t>(i)].type == UnixPlatform::userProcessRecord;
}

std::int64_t IdFromUserName(const std::string& utf8Name) {
    if (utf8Name.empty()) throw NoSuchObject();
    const long size = PasswordBufferSize();
    if (size <= 0) throw NoSuchObject();
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
    passwd entry{};
    const passwd* found =
        FindUserByName(utf8Name, entry, buffer.get(), static_cast<std::size_t>(size));
    if (found == nullptr) throw NoSuchObject();
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(found->pw_uid));
}

qorb_user named_user(const inspector_string& name) {
    const std::string wanted = UTF8Bytes(name);
    UserEntries entries;
    entries.Load();
    for (int i = 0; i < entries.Count(); ++i) {
        if (!entries.IsUserType(i)) continue;
        const std::string recorded = entries.GetName(i);
        if (!Ascii::EqualIgnoringCase(ConstData(recorded), ConstData(wanted))) continue;
        try {
            const std::int64_t uid = IdFromUserName(recorded);
            return qorb_user(UTF8String(recorded), UTF8String(entries.GetTty(i)), uid);
        } catch (const NoSuchObject&) {
        }
    }
    throw NoSuchObject();
}
