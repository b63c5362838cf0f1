// The password-database entry of a user whom the agent names in UTF-8, as it reads login names:
// the name is looked up as the bytes the system holds it by, in the local code page.
#pragma once

#include <pwd.h>

#include <cstddef>
#include <string_view>

// Looks `name` up with getpwnam_r, the entry's strings kept in `buffer` of `size` bytes. The
// entry, or null when there is none, when the lookup fails, or when the name is empty or holds a
// NUL (which would look up the name before it).
passwd* FindUserByName(std::string_view name, passwd& entry, char* buffer, std::size_t size);
