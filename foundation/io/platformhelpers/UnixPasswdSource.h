// UnixPlatform::PasswdSource: where the user-database lookups (UnixPasswdDB.h) find their
// entries. The system source asks the C library's reentrant lookups (getpwnam_r, getpwuid_r),
// which, unlike the shared enumeration (setpwent, getpwent), may run on several threads at once.
// Tests install a source of their own.
#pragma once

#include <pwd.h>
#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace UnixPlatform {

class PasswdSource {
public:
    virtual ~PasswdSource() = default;

    // Fills `entry`, with its strings in `storage`, for the user of that name or id, and sets
    // `found` to &entry; `found` null means there is no such user. Returns 0 or the error number
    // of a failed lookup (the getpw*_r convention).
    virtual int FindByName(const char* name, passwd& entry, std::vector<char>& storage,
                           passwd*& found) = 0;
    virtual int FindByUid(uid_t uid, passwd& entry, std::vector<char>& storage, passwd*& found) = 0;
    // Zero-filled storage of `size` bytes to be released with free, or null when there is none.
    virtual void* Allocate(std::size_t size) = 0;
};

// The C library's user database.
class SystemPasswdSource : public PasswdSource {
public:
    int FindByName(const char* name, passwd& entry, std::vector<char>& storage,
                   passwd*& found) override;
    int FindByUid(uid_t uid, passwd& entry, std::vector<char>& storage, passwd*& found) override;
    // The C library's allocator.
    void* Allocate(std::size_t size) override;
};

// The source in use: the installed one, or the system's.
PasswdSource& ThePasswdSource();
// Installs `source` (not owned), or the system's again for nullptr. For start-up and tests.
void SetPasswdSource(PasswdSource* source);

} // namespace UnixPlatform
