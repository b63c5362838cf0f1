// The password-database lookup of a UTF-8 user name.
#include "foundation/io/system/UserByName.h"

#include "foundation/io/system/LocalText.h"

#include <string>

passwd* FindUserByName(std::string_view name, passwd& entry, char* buffer, std::size_t size) {
    const std::string local = UTF8AsLocalBytes(name);
    if (local.empty() || local.find('\0') != std::string::npos) return nullptr;
    passwd* found = nullptr;
    if (::getpwnam_r(local.c_str(), &entry, buffer, size, &found) != 0) return nullptr;
    return found;
}
