// UserEntries: a snapshot of the login accounting records, with their texts as UTF-8; and the
// relevance "user" (qorb_user) with the lookups that make one: the user id of a name, and the
// user of a current login by name.
#pragma once

#include "platform/logins/UnixLoginRecords.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>
#include <string>
#include <vector>

class UserEntries {
public:
    // Replaces the snapshot with the current records.
    void Load();
    int Count() const { return static_cast<int>(records_.size()); }

    // The record's fields (names and lines up to 32 bytes, hosts up to 256) as UTF-8 converted
    // from the local 8-bit encoding. NoSuchObject for an index outside the snapshot.
    std::string GetName(int i) const;
    std::string GetTty(int i) const;
    std::string GetHost(int i) const;
    std::int64_t GetPid(int i) const;
    // Whether the record is a user's login; false for an index outside the snapshot.
    bool IsUserType(int i) const;

private:
    const UnixPlatform::LoginRecord& At(int i) const;

    std::vector<UnixPlatform::LoginRecord> records_;
};

// The relevance "user": a name, the terminal of its login (empty when there is none) and the
// user id.
class qorb_user {
public:
    static constexpr const char* inspectorTypeName = "user";

    qorb_user(inspector_string name, inspector_string tty, std::int64_t uid)
        : name(std::move(name)), tty(std::move(tty)), uid(uid) {}

    inspector_string name;
    inspector_string tty;
    std::int64_t uid;
};

// The user id of a name in the password database (widened from unsigned 32 bits); NoSuchObject
// for an empty or unknown name.
std::int64_t IdFromUserName(const std::string& utf8Name);

// The user of the first login record whose name equals `name` ignoring the case of ASCII letters
// and whose name the password database knows; NoSuchObject when there is none.
qorb_user named_user(const inspector_string& name);
