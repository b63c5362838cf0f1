// The status properties that every filesystem object answers from the record it was made with:
// its times, owner and group (number and name), mode and permission bits, link count and the
// extended-ACL flag; and the owner and group lookups that the symbolic-link properties share.
// A value whose status could not be read (a dangling link, or nothing at a path that need not
// exist) has none of these properties except the extended-ACL flag.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/filemode/FileMode.h"
#include "relevance/types/time/Moment.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

// The group of a file could not be named; the message says why and names the file.
class UnixGroupOfFileError : public InspectorDefinedError {
public:
    explicit UnixGroupOfFileError(std::string message) : message_(std::move(message)) {}
    ConstData Message() const override { return ConstData(message_.data(), message_.size()); }

private:
    std::string message_;
};

// Whole seconds since 1970 as a time, without narrowing the seconds first.
moment TimeOfStatusSeconds(std::int64_t seconds);
// The name of user `uid` in the user database; NoSuchObject when there is none.
inspector_string UserNameOfUid(uid_t uid);
// The name of group `gid` with one lookup of 1024 bytes; NoSuchObject when it fails or finds
// nothing.
inspector_string GroupNameOfGidOnce(gid_t gid);
// The name of group `gid`, growing the lookup's buffer by 1024 bytes while it is too small, up to
// 10240 bytes. Failures raise UnixGroupOfFileError naming `fileName`: "No group found for ...",
// "Too many iterations getting the group for ...", "Error getting the group for ...; errno = N".
inspector_string GroupNameOfGid(gid_t gid, const std::string& fileName);

moment ModificationTime(Of, const filesystem_object& object);
moment AccessedTime(Of, const filesystem_object& object);
moment ChangeTime(Of, const filesystem_object& object);
inspector_string UserName(Of, const filesystem_object& object);
inspector_string GroupName(Of, const filesystem_object& object);
integer UID(Of, const filesystem_object& object);
integer GID(Of, const filesystem_object& object);
// The whole followed mode word, type bits included.
mode Mode(Of, const filesystem_object& object);
boolean UserRead(Of, const filesystem_object& object);
boolean UserWrite(Of, const filesystem_object& object);
boolean UserExecute(Of, const filesystem_object& object);
boolean GroupRead(Of, const filesystem_object& object);
boolean GroupWrite(Of, const filesystem_object& object);
boolean GroupExecute(Of, const filesystem_object& object);
boolean OtherRead(Of, const filesystem_object& object);
boolean OtherWrite(Of, const filesystem_object& object);
boolean OtherExecute(Of, const filesystem_object& object);
boolean SetUID(Of, const filesystem_object& object);
boolean SetGID(Of, const filesystem_object& object);
integer UserMask(Of, const filesystem_object& object);
integer GroupMask(Of, const filesystem_object& object);
integer OtherMask(Of, const filesystem_object& object);
integer LinkCount(Of, const filesystem_object& object);
// Always False on this platform.
boolean HasExtendedACL(Of, const filesystem_object& object);
