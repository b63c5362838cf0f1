// The status properties of filesystem objects and the owner and group lookups behind them.
#include "files/inspectors/objects/FilesystemObjectProperties.h"

#include "foundation/io/platformhelpers/UnixGroupSource.h"
#include "foundation/io/platformhelpers/UnixPasswdSource.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// This one constant is the growth step of GroupNameOfGid, its first size when the system suggests
// none, and the whole buffer of GroupNameOfGidOnce, so changing it alters all three.
constexpr std::size_t groupBufferStep = 1024;
// Tested only after a lookup has failed, so a lookup of this size or larger still runs once before
// the search gives up.
constexpr std::size_t largestGroupBuffer = 10240;

// The followed status of a value whose status was read: NoSuchObject for a dangling link and for
// a value made where nothing was.
const struct stat& FollowedStatus(const filesystem_object& object) {
    // The state is checked before the followed status is handed out, so the time, owner, mode and
    // link count properties all raise NoSuchObject here and need no check of their own.
    const std::int32_t kind = object.Info().State();
    if (kind == FileStats::danglingLink || kind == FileStats::nothing) throw NoSuchObject();
    return object.Info().Stats().targetStatus;
}

// Reads the name as text in the local 8-bit encoding, not as UTF-8. The name must be non-null and
// zero-terminated, because strlen sets its end.
inspector_string LocalName(const char* name) {
    return AsInspectorString(UStringRef<Local8Bit>(name, name + std::strlen(name)));
}

// sysconf returns -1 when it has no size to suggest. The test comes before the cast because -1 as
// a size_t would be an enormous buffer; 0 and -1 both become 1024.
std::size_t FirstGroupBufferSize() {
    const long suggested = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    return suggested >= 1 ? static_cast<std::size_t>(suggested) : groupBufferStep;
}

// Goes through Mode, so the permission, setuid, setgid and mask properties fail with NoSuchObject
// exactly where "mode" does.
std::uint32_t ModeWord(const filesystem_object& object) {
    return Mode(Of{}, object).Word();
}

// For a mode of 0754, S_IRGRP (040) leaves 040 and gives True, while S_IWGRP (020) leaves 0 and
// gives False.
boolean Bit(const filesystem_object& object, std::uint32_t bit) {
    return boolean((ModeWord(object) & bit) != 0);
}

} // namespace

// The seconds are scaled as a relevance integer and added to the epoch, so a negative count gives
// a time before 1970: -86400 is one day before it.
moment TimeOfStatusSeconds(std::int64_t seconds) {
    return january_1_1970 + second_of() * integer(seconds);
}

// The vector starts empty and is passed by reference, so its sizing is left to the lookup. It must
// live until the name is read, since the entry's strings may lie in it.
inspector_string UserNameOfUid(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> storage;
    // Both tests are needed: a lookup can succeed with code 0 and still find no entry, which
    // leaves the pointer null.
    if (UnixPlatform::ThePasswdSource().FindByUid(uid, entry, storage, found) != 0 || !found)
        throw NoSuchObject();
    return LocalName(found->pw_name);
}

// Makes no second attempt: a group whose entry needs more than 1024 bytes, for example one with a
// long member list, ends in NoSuchObject here, where GroupNameOfGid would try a larger buffer.
inspector_string GroupNameOfGidOnce(gid_t gid) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(groupBufferStep);
    if (UnixPlatform::TheGroupSource().FindByGid(gid, entry, buffer.data(), buffer.size(), found) !=
            0 ||
        !found)
        throw NoSuchObject();
    return LocalName(found->gr_name);
}

// The loop has no end condition; it is left only by a return or a throw. Starting at 1024, the
// sizes run 1024, 2048 and so on to 10240, which makes at most ten lookups.
inspector_string GroupNameOfGid(gid_t gid, const std::string& fileName) {
    for (std::size_t size = FirstGroupBufferSize();; size += groupBufferStep) {
        group entry{};
        group* found = nullptr;
        std::vector<char> buffer(size);
        // Cleared before each lookup so that a value left by an earlier call is not taken for this
        // lookup's error.
        errno = 0;
        const int code = UnixPlatform::TheGroupSource().FindByGid(gid, entry, buffer.data(),
                                                                  buffer.size(), found);
        // The name is read while this round's buffer still exists, because the entry's strings
        // point into it.
        if (code == 0 && found) return LocalName(found->gr_name);
        // Success without an entry means the group is not in the database, so a larger buffer
        // would not help and the loop stops.
        if (code == 0) throw UnixGroupOfFileError("No group found for " + fileName);
        // The lookup returns its error number; errno is read only when it reports -1.
        const int error = code > 0 ? code : errno;
        // ERANGE alone says that the buffer was too small; any other error would come back at
        // every size, so it is raised at once with its number.
        if (error != ERANGE)
            throw UnixGroupOfFileError("Error getting the group for " + fileName +
                                       "; errno = " + std::to_string(error));
        // If the system suggests a first size of 16384, the one lookup at that size is made and an
        // ERANGE from it ends the search here.
        if (size >= largestGroupBuffer)
            throw UnixGroupOfFileError("Too many iterations getting the group for " + fileName);
    }
}

moment ModificationTime(Of, const filesystem_object& object) {
    // Only the whole seconds are used; the nanosecond part of the status time is dropped, as in
    // the two properties below.
    return TimeOfStatusSeconds(FollowedStatus(object).st_mtim.tv_sec);
}

moment AccessedTime(Of, const filesystem_object& object) {
    return TimeOfStatusSeconds(FollowedStatus(object).st_atim.tv_sec);
}

moment ChangeTime(Of, const filesystem_object& object) {
    return TimeOfStatusSeconds(FollowedStatus(object).st_ctim.tv_sec);
}

inspector_string UserName(Of, const filesystem_object& object) {
    return UserNameOfUid(FollowedStatus(object).st_uid);
}

// The file's name serves only the error messages of GroupNameOfGid; the lookup itself goes by
// number.
inspector_string GroupName(Of, const filesystem_object& object) {
    const gid_t gid = FollowedStatus(object).st_gid;
    // Kept in a local variable so that the name outlives the view of its bytes taken on the next
    // line.
    const FileName name = object.Location().Name();
    const UStringRef<UTF8> text = name.NameURef();
    return GroupNameOfGid(gid, std::string(text.begin(), text.end()));
}

integer UID(Of, const filesystem_object& object) {
    return integer(FollowedStatus(object).st_uid);
}

integer GID(Of, const filesystem_object& object) {
    return integer(FollowedStatus(object).st_gid);
}

mode Mode(Of, const filesystem_object& object) {
    return mode(FollowedStatus(object).st_mode);
}

boolean UserRead(Of, const filesystem_object& object) {
    return Bit(object, S_IRUSR);
}
boolean UserWrite(Of, const filesystem_object& object) {
    return Bit(object, S_IWUSR);
}
boolean UserExecute(Of, const filesystem_object& object) {
    return Bit(object, S_IXUSR);
}
boolean GroupRead(Of, const filesystem_object& object) {
    return Bit(object, S_IRGRP);
}
boolean GroupWrite(Of, const filesystem_object& object) {
    return Bit(object, S_IWGRP);
}
boolean GroupExecute(Of, const filesystem_object& object) {
    return Bit(object, S_IXGRP);
}
boolean OtherRead(Of, const filesystem_object& object) {
    return Bit(object, S_IROTH);
}
boolean OtherWrite(Of, const filesystem_object& object) {
    return Bit(object, S_IWOTH);
}
boolean OtherExecute(Of, const filesystem_object& object) {
    return Bit(object, S_IXOTH);
}
boolean SetUID(Of, const filesystem_object& object) {
    return Bit(object, S_ISUID);
}
boolean SetGID(Of, const filesystem_object& object) {
    return Bit(object, S_ISGID);
}

// A mode of 04754 shifted by 6 is 047, and the final mask leaves 7: without it the setuid, setgid
// and file type bits would leak into the result.
integer UserMask(Of, const filesystem_object& object) {
    return integer((ModeWord(object) >> 6) & 7);
}
// For a mode of 0754 the shift by 3 gives 075 and the mask leaves 5, which is read and execute.
integer GroupMask(Of, const filesystem_object& object) {
    return integer((ModeWord(object) >> 3) & 7);
}
integer OtherMask(Of, const filesystem_object& object) {
    return integer(ModeWord(object) & 7);
}

// The width of st_nlink differs between platforms, so it is widened to one fixed type before it
// becomes an integer.
integer LinkCount(Of, const filesystem_object& object) {
    return integer(static_cast<std::int64_t>(FollowedStatus(object).st_nlink));
}

boolean HasExtendedACL(Of, const filesystem_object& object) {
    return boolean(object.Info().HasExtendedACL());
}

namespace {

const Prop modificationTime("modification time", "modification times", &ModificationTime);
const Prop accessedTime("accessed time", "accessed times", &AccessedTime);
const Prop changeTime("change time", "change times", &ChangeTime);
const Prop userName("user name", "user names", &UserName);
const Prop groupName("group name", "group names", &GroupName);
const Prop uid("uid", "uids", &UID);
const Prop gid("gid", "gids", &GID);
const Prop modeOf("mode", "modes", &Mode);
const Prop userRead("user read", "user reads", &UserRead);
const Prop userWrite("user write", "user writes", &UserWrite);
const Prop userExecute("user execute", "user executes", &UserExecute);
const Prop groupRead("group read", "group reads", &GroupRead);
const Prop groupWrite("group write", "group writes", &GroupWrite);
const Prop groupExecute("group execute", "group executes", &GroupExecute);
const Prop otherRead("other read", "other reads", &OtherRead);
const Prop otherWrite("other write", "other writes", &OtherWrite);
const Prop otherExecute("other execute", "other executes", &OtherExecute);
const Prop setuid("setuid", "setuids", &SetUID);
const Prop setgid("setgid", "setgids", &SetGID);
const Prop userMask("user mask", "user masks", &UserMask);
const Prop groupMask("group mask", "group masks", &GroupMask);
const Prop otherMask("other mask", "other masks", &OtherMask);
const Prop linkCount("link count", "link counts", &LinkCount, DependsOnlyOnParameters);
const Prop hasExtendedACL("has extended acl", "has extended acls", &HasExtendedACL);

} // namespace
