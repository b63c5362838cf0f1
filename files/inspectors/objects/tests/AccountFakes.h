// Test support: user and group databases of the test's own, for the owner and group lookups.
#pragma once

#include "foundation/io/platformhelpers/UnixGroupSource.h"
#include "foundation/io/platformhelpers/UnixPasswdSource.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace accountfakes {

// A user database that knows nobody.
class NoUsers : public UnixPlatform::PasswdSource {
public:
    int FindByName(const char*, passwd&, std::vector<char>&, passwd*& found) override {
        found = nullptr;
        return 0;
    }
    int FindByUid(uid_t, passwd&, std::vector<char>&, passwd*& found) override {
        found = nullptr;
        return 0;
    }
    void* Allocate(std::size_t size) override { return std::calloc(1, size); }
};

// A group database whose every lookup answers as the test says, recording the buffer sizes.
class ScriptedGroups : public UnixPlatform::GroupSource {
public:
    int FindByGid(gid_t gid, group& entry, char* buffer, std::size_t size, group*& found) override {
        sizes.push_back(size);
        found = nullptr;
        if (result != 0 || !name) return result;
        std::strncpy(buffer, name, size);
        entry.gr_name = buffer;
        entry.gr_gid = gid;
        found = &entry;
        return 0;
    }
    int result = 0;
    const char* name = nullptr;
    std::vector<std::size_t> sizes;
};

// While it lives, `users` and `groups` answer the lookups.
class InstalledAccounts {
public:
    InstalledAccounts(UnixPlatform::PasswdSource& users, UnixPlatform::GroupSource& groups) {
        UnixPlatform::SetPasswdSource(&users);
        UnixPlatform::SetGroupSource(&groups);
    }
    ~InstalledAccounts() {
        UnixPlatform::SetPasswdSource(nullptr);
        UnixPlatform::SetGroupSource(nullptr);
    }
    InstalledAccounts(const InstalledAccounts&) = delete;
    InstalledAccounts& operator=(const InstalledAccounts&) = delete;
};

} // namespace accountfakes
