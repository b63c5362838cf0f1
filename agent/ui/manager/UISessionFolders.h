// The folders in which the user-interface programs keep their working files. They lie in a
// folder that every user may write to, so nothing here follows a link, and a folder another user
// holds there is never emptied in place, since its owner could keep filling it: whatever stands
// where one of the agent's folders belongs (a link, a file, a folder of someone else's or one
// that others may write) is renamed aside within the same parent, to the one name
// "{folder}.aside" (an earlier aside is removed first, so they never pile up), and the agent's
// folder made anew with its rights. The base folder and its parent ("ZEL" in the temporary
// folder) belong to the agent (mode 0755); each session's folder ".{id}_{name}" belongs to the
// session's user (mode 0700). Failures throw std::system_error naming the path.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// Removes what is at `path` without following any link: a link or a file is unlinked, a folder
// emptied the same way and removed; each folder is first made the agent's and writable by it
// alone, so that nobody adds to it meanwhile. Nothing there is no error.
void DeleteWithoutFollowingLinks(const std::string& path);

// Makes `path` a new, empty folder of the agent's with exactly `mode`: what stands there is set
// aside, the folder made exclusively and checked through its descriptor, and the aside then
// removed where it can be (else the next call removes it). Its parent must exist.
void MakeFreshOwnedDirectory(const std::string& path, mode_t mode);

// Makes sure `path` is a folder of the agent's that only it may write, with exactly `mode`: one
// that is kept as it is; anything else is replaced as MakeFreshOwnedDirectory does. An aside left
// beside it is removed where it can be. Its parent must exist.
void ForceOwnedDirectory(const std::string& path, mode_t mode);

// The session base folder at the start: made anew and empty (MakeFreshOwnedDirectory, 0755).
// With `ownedParent` its parent is made sure of with ForceOwnedDirectory (0755); otherwise
// missing parent folders are created.
void PrepareSessionBaseDirectory(const std::string& base, bool ownedParent);
// As PrepareSessionBaseDirectory, answering instead of throwing: empty when the folder is made,
// else what stopped it.
std::string TryToPrepareSessionBaseDirectory(const std::string& base, bool ownedParent);

// The session's folder "{base}/.{id}_{name}", made for the user `uid`/`gid` with mode 0700 before
// every start of its program: an entry there that is not such a folder is removed first. Returns
// its path.
std::string PrepareSessionFolder(const std::string& base, std::uint32_t id, const std::string& name,
                                 uid_t uid, gid_t gid);
