// The folders in which the user-interface programs keep their working files. They lie in a
// folder that every user may write to, so nothing here follows a link: a link or any other entry
// planted where one of these folders belongs is removed, never entered, and the agent's own
// folders are made anew with its rights. The base folder and its parent ("ZEL" in the temporary
// folder) belong to the agent (mode 0755); each session's folder ".{id}_{name}" belongs to the
// session's user (mode 0700).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// Removes what is at `path` without following any link: a link or a file is unlinked, a folder
// emptied the same way and removed. Nothing there is no error; other failures throw
// std::system_error.
void DeleteWithoutFollowingLinks(const std::string& path);

// Makes sure `path` is a folder of the agent's (this process's user) that only it may write:
// anything else there (a link, a file, a folder of someone else or one that others may write) is
// removed first. Its parent must exist.
void ForceOwnedDirectory(const std::string& path, mode_t mode);

// The session base folder at the start: whatever was there is deleted (links are not followed)
// and an empty folder of the agent's is made (0755). With `ownedParent` its parent is made sure
// of the same way; otherwise missing parent folders are created.
void PrepareSessionBaseDirectory(const std::string& base, bool ownedParent);

// The session's folder "{base}/.{id}_{name}", made for the user `uid`/`gid` with mode 0700 before
// every start of its program: an entry there that is not such a folder is removed first. Returns
// its path.
std::string PrepareSessionFolder(const std::string& base, std::uint32_t id, const std::string& name,
                                 uid_t uid, gid_t gid);
