// The X session of a console user: the values of XAUTHORITY, XAUTHLOCALHOSTNAME and DISPLAY that
// programs started on the user's display need. They are read from the environments of running
// processes (a given process first, then its descendants that belong to the user), found through
// the process file system; what no process has is filled with defaults built from the user's
// home directory.
#pragma once

#include <pwd.h>

#include <cstddef>
#include <list>
#include <string>

// Looks the user up by name (1,024-byte buffer for the record's strings). A null or empty name
// searches without a user; a name that cannot be looked up reads no environment at all and gives
// the defaults for no user. The three strings always hold a value on return.
void GetXAuthEnvVars(long pid, const char* userName, std::string& xauthority,
                     std::string& localHostName, std::string& display);
// The search itself. `user` may be null: every descendant is read and the defaults have no home
// directory.
void GetXAuthEnvVars(long pid, const passwd* user, std::string& xauthority,
                     std::string& localHostName, std::string& display);

// The process ids under the process file system's root, non-zero, ascending. True when the list
// is empty (also when the root cannot be opened).
bool BuildSortedProcessList(std::list<long>& processes);
// The parent process id and real user id of a process; false when its files are missing, short
// or malformed.
bool GetParentPidAndUid(long pid, long& parentPid, unsigned& uid);

// The reentrant password lookup, in the shape of getpwnam_r. Tests put a stand-in in place; null
// puts getpwnam_r back.
using XSessionUserLookup = int (*)(const char* name, passwd* record, char* buffer, std::size_t size,
                                   passwd** result);
void SetXSessionUserLookup(XSessionUserLookup lookup);
