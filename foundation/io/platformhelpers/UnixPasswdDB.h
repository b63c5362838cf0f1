// UNIXPasswdDB: lookups in the system's user database by name or user id, with the results of the
// traditional enumeration-based lookups:
//   0    a match; the id or a copy of the entry is stored;
//   12   (ENOMEM) a match whose copy could not be allocated; the entry is set to null;
//   the lookup's error number, or -1 when there is none, when no user matches; the output is
//   left as it was.
// The lookups use the reentrant C library calls (UnixPasswdSource.h), so they may run
// concurrently with each other.
#pragma once

#include <pwd.h>

class UNIXPasswdDB {
public:
    UNIXPasswdDB() = delete;

    static int lookupUID(const char* name, unsigned& uid);
    static int lookupPW(const char* name, passwd** entry);
    static int lookupPW(unsigned uid, passwd** entry);

    // A copy of `entry` in one zero-filled block that the caller releases with free: the name,
    // user id, group id, home directory and shell are copied (the three strings behind the
    // record), every other field is zero. Null when the block cannot be allocated or `entry` is
    // null.
    static passwd* buildPW(const passwd* entry);
};
