// UnixPlatform::GroupSource: where the group-database lookups of the file inspectors find their
// entries. The system source is the C library's reentrant lookup (getgrgid_r) with the caller's
// buffer, so that the caller decides how the buffer grows. Tests install a source of their own.
#pragma once

#include <grp.h>
#include <sys/types.h>

#include <cstddef>
#include <vector>

namespace UnixPlatform {

class GroupSource {
public:
    virtual ~GroupSource() = default;

    // Fills `entry`, with its strings in the `size` bytes at `buffer`, for the group `gid`, and
    // sets `found` to &entry; `found` null means there is no such group. Returns 0 or the error
    // number of a failed lookup (ERANGE when the buffer is too small), as getgrgid_r does.
    virtual int FindByGid(gid_t gid, group& entry, char* buffer, std::size_t size,
                          group*& found) = 0;
};

// The C library's group database.
class SystemGroupSource : public GroupSource {
public:
    int FindByGid(gid_t gid, group& entry, char* buffer, std::size_t size, group*& found) override;
};

// The source in use: the installed one, or the system's.
GroupSource& TheGroupSource();
// Installs `source` (not owned), or the system's again for nullptr. For start-up and tests.
void SetGroupSource(GroupSource* source);

// The groups of the user `name` whose own group is `group` (getgrouplist), for a child that takes
// the user's identity; a list that keeps failing to fit gives the user's own group alone.
std::vector<gid_t> UserGroupList(const char* name, gid_t group);

} // namespace UnixPlatform
