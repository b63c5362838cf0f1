// The folders in which the user-interface programs keep their working files. They may lie in a
// folder that other users may write to (the shared temporary folder, or one an administrator
// names), so the base folder is made once at the start, opened and held: every session's folder
// is then made, checked, removed and given to its user relative to that descriptor, and a name
// swapped for a link on the way is never followed.
//
// Nothing that stands where one of these folders belongs is emptied in place, since its owner
// could keep filling it or make it deeper than any walk should go at once: it is moved aside
// into a new folder of the agent's (mode 0700, made exclusively under a name of its own,
// "{folder}.aside.{random}", beside it) and removed from there with the file layer's tree
// deletion. An aside that cannot be removed yet (its owner still adds to it from inside) stays
// and is removed at a later preparation of the same folder; it never stops the folder from being
// made.
//
// The base folder and, for the default one, its parent ("ZEL" in the temporary folder) belong
// to the agent (mode 0755); each session's folder ".{id}_{name}" belongs to the session's user
// (mode 0700). Failures throw: std::system_error naming the path, or the file layer's errors for
// the walk to the folder's parent.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

class SessionBaseFolder {
public:
    // No folder: nothing is prepared in it.
    SessionBaseFolder() = default;

    // The base folder `base` made anew and empty, opened and checked (a folder of the agent's
    // that nobody else may write). With `ownedParent` its parent is made sure of as a folder of
    // the agent's as well (0755); otherwise missing parent folders are made. Links on the way to
    // the parent are followed only where the file layer trusts them.
    static SessionBaseFolder Prepare(const std::string& base, bool ownedParent);

    bool IsOpen() const { return folder_ && folder_->IsOpen(); }
    const std::string& Path() const { return path_; }

    // The session's folder ".{id}_{name}" in the held base folder, made for the user `uid`/`gid`
    // with mode 0700 before every start of its program: a folder of that user's that nobody else
    // may use is kept, anything else there is set aside first. Returns its path (the base
    // folder's path as it was made, which a later rename does not change).
    std::string PrepareSessionFolder(std::uint32_t id, const std::string& name, uid_t uid,
                                     gid_t gid) const;

private:
    SessionBaseFolder(UnixPlatform::OwnedDescriptor folder, std::string path);

    // Shared: the manager's settings, which hold it, are copied.
    std::shared_ptr<const UnixPlatform::OwnedDescriptor> folder_;
    std::string path_;
};

// As SessionBaseFolder::Prepare, answering instead of throwing: empty when the folder is made
// (then held in `made`), else what stopped it.
std::string TryToPrepareSessionBaseDirectory(const std::string& base, bool ownedParent,
                                             SessionBaseFolder& made);
