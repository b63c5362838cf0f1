// Symbolic links and special files: making the values, their properties, the listings of a
// folder's links and special files, the ancestors of a link, and the registrations.
#include "files/inspectors/objects/SpecialFiles.h"

#include "files/inspectors/objects/FilesystemObjectProperties.h"
#include "files/inspectors/objects/FolderItemIterator.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The location is taken by value, so the caller's own copy keeps its encoding. The encoding is set
// before a value is built from the result, since building the value already reads the file system.
FileLocation WithEncoding(FileLocation location, const encoding& textEncoding) {
    location.SetEncoding(textEncoding.Value());
    return location;
}

FileLocation LocationOfText(const inspector_string& path) {
    return FileLocation(path.Text());
}

// The bytes are wrapped in the platform's own location type, which keeps this path apart from the
// text form above.
FileLocation LocationOfBytes(const binary_string& path) {
    return FileLocation(UnixPlatform::FileLocation(path.Bytes()));
}

// `value` when its followed type is T's; NoSuchObject otherwise.
template <class T>
T OfItsType(T value) {
    // S_IFMT strips the permission bits, so IsOfType compares bare types: 020666 becomes 020000, a
    // character device.
    const mode_t type = value.Info().Stats().targetStatus.st_mode & S_IFMT;
    // A dangling link has no target to judge, so it is refused before its type counts for
    // anything.
    if (value.Info().State() == FileStats::danglingLink || !T::IsOfType(type)) throw NoSuchObject();
    return value;
}

// The link's own entry status.
const struct stat& EntryStatus(const symbolic_link& link) {
    // Both link states are accepted because the link's own entry exists whether or not its target
    // does. FollowedStatus differs here: it refuses a dangling link.
    const std::int32_t kind = link.Info().State();
    if (kind != FileStats::link && kind != FileStats::danglingLink) throw NoSuchObject();
    return link.Info().Stats().entryStatus;
}

} // namespace

// init must run before RequireLink, which judges the state that init has read. As the constructor
// throws for anything but a link, no symbolic_link value for another kind of object comes out of
// it.
symbolic_link::symbolic_link(const FileLocation& location) : location_(location), info_(location) {
    info_.init(true, true);
    RequireLink();
}

// The form the folder listing uses: the entry is looked at by its raw name relative to the open
// folder, while the location is kept for the path properties. If the entry has stopped being a
// link, the NoSuchObject raised here makes the listing skip it.
symbolic_link::symbolic_link(const FileLocation& location, int folder, const char* name)
    : location_(location), info_(location) {
    info_.init(true, true, folder, name);
    RequireLink();
}

// A dangling link passes: it is a link like any other, and only the properties that need its
// target may fail.
void symbolic_link::RequireLink() const {
    if (info_.State() != FileStats::link && info_.State() != FileStats::danglingLink)
        throw NoSuchObject();
}

// The constructor does the checking, so a path that leads to a regular file or a folder raises
// NoSuchObject, as it does in the lookups below.
symbolic_link SymlinkOfWorld(const inspector_string& path) {
    return symbolic_link(filesystem_object::OfWorld(path));
}

symbolic_link SymlinkOfWorldBinary(const binary_string& path) {
    return symbolic_link(filesystem_object::OfWorld(path));
}

symbolic_link SymlinkOfFolder(const inspector_string& name, Of, const folder& parent) {
    return symbolic_link(filesystem_object::OfFolder(parent, name));
}

symbolic_link SymlinkOfFolderBinary(const binary_string& name, Of, const folder& parent) {
    return symbolic_link(filesystem_object::OfFolder(parent, name));
}

// The encoding has to be on the location before the constructor runs, because the constructor
// already looks the path up.
symbolic_link SymlinkOfEncoding(const inspector_string& path, Of, const encoding& textEncoding) {
    return symbolic_link(WithEncoding(LocationOfText(path), textEncoding));
}

symbolic_link SymlinkOfEncodingBinary(const binary_string& path, Of, const encoding& textEncoding) {
    return symbolic_link(WithEncoding(LocationOfBytes(path), textEncoding));
}

// Only the location is taken from the object; the status is read again. The result shows the entry
// as it is now, and an object that is not a link raises NoSuchObject.
symbolic_link SymlinkFromFilesystemObj(const filesystem_object& object) {
    return symbolic_link(object.Location());
}

// Not a plain copy: the link is read again, so this fails with NoSuchObject if it has been removed
// or replaced since the first value was made.
symbolic_link SymlinkFromSymlink(const symbolic_link& link) {
    return symbolic_link(link.Location());
}

// The file is built at the link's own location, and its check decides whether what is found there
// counts as a file. A link to a folder therefore ends in NoSuchObject.
file FileFromSymbolicLink(const symbolic_link& link) {
    file value(link.Location());
    if (!value.PassesFileCheck()) throw NoSuchObject();
    return value;
}

folder FolderFromSymbolicLink(const symbolic_link& link) {
    folder value(link.Location());
    if (!value.PassesFolderCheck()) throw NoSuchObject();
    return value;
}

// Passes the link's location on whole, with its bytes and its encoding. FromSymlinkText, further
// down, goes by the path text instead.
device_file DeviceFileFromSymbolicLink(const symbolic_link& link) {
    return OfItsType(device_file(link.Location()));
}

fifo_file FifoFileFromSymbolicLink(const symbolic_link& link) {
    return OfItsType(fifo_file(link.Location()));
}

socket_file SocketFileFromSymbolicLink(const symbolic_link& link) {
    return OfItsType(socket_file(link.Location()));
}

// Gives the path of the link itself, not the path it points to; that is ValueOfSymlink.
inspector_string SymlinkAsString(const symbolic_link& link) {
    const UStringRef<UTF8> path = link.Location().PathRef();
    return AsPlainInspectorString(ConstData(path.begin(), path.end()));
}

// Takes the path as bytes, so a name that is not valid text can still be given in full.
binary_string SymlinkAsBinaryString(const symbolic_link& link) {
    return binary_string(link.Location().BinaryPathRef());
}

inspector_string NameOfSymlink(Of, const symbolic_link& link) {
    return link.Info().Name();
}

inspector_string PathOfSymlink(Of, const symbolic_link& link) {
    return SymlinkAsString(link);
}

// The root is refused first because it has no parent to build. Otherwise a link at /usr/lib/x
// gives the folder /usr/lib, provided that this still passes as a folder.
folder ParentFolderOfSymlink(Of, const symbolic_link& link) {
    const FileLocation& location = link.Info().Location();
    if (location.IsRoot()) throw NoSuchObject();
    folder parent(location.Parent());
    if (!parent.PassesFolderCheck()) throw NoSuchObject();
    return parent;
}

// This is the path of the containing folder, not of the link: for /usr/lib/x it is /usr/lib. It
// fails wherever the parent folder does.
inspector_string LocationOfSymlink(Of, const symbolic_link& link) {
    return Path(Of{}, ParentFolderOfSymlink(Of{}, link));
}

inspector_string ValueOfSymlink(Of, const symbolic_link& link) {
    return link.Info().LinkValue();
}

// The constructor admits only two states, so False here means exactly that the link is dangling.
boolean ValueAccessibleOfSymlink(Of, const symbolic_link& link) {
    return boolean(link.Info().State() == FileStats::link);
}

// The times, owner, group and link count of a link come from its own entry, so they also answer
// for a dangling link and can differ from those of the file it points to.
moment ModificationTimeOfSymlink(Of, const symbolic_link& link) {
    return TimeOfStatusSeconds(EntryStatus(link).st_mtim.tv_sec);
}

moment AccessedTimeOfSymlink(Of, const symbolic_link& link) {
    return TimeOfStatusSeconds(EntryStatus(link).st_atim.tv_sec);
}

moment ChangeTimeOfSymlink(Of, const symbolic_link& link) {
    return TimeOfStatusSeconds(EntryStatus(link).st_ctim.tv_sec);
}

inspector_string UserNameOfSymlink(Of, const symbolic_link& link) {
    return UserNameOfUid(EntryStatus(link).st_uid);
}

// Uses the single lookup, so a failure is NoSuchObject; the group name of a filesystem object
// raises UnixGroupOfFileError with a message instead.
inspector_string GroupNameOfSymlink(Of, const symbolic_link& link) {
    return GroupNameOfGidOnce(EntryStatus(link).st_gid);
}

integer UIDOfSymlink(Of, const symbolic_link& link) {
    return integer(EntryStatus(link).st_uid);
}

integer GIDOfSymlink(Of, const symbolic_link& link) {
    return integer(EntryStatus(link).st_gid);
}

integer LinkCountOfSymlink(Of, const symbolic_link& link) {
    return integer(static_cast<std::int64_t>(EntryStatus(link).st_nlink));
}

namespace {

template <class T>
T FromFilesystemObj(const filesystem_object& object) {
    // The value is built first and judged afterwards, because its type is known only once its
    // status has been read. The world and folder forms below work the same way.
    return OfItsType(T(object.Location()));
}

template <class T>
T OfWorld(const inspector_string& path) {
    return OfItsType(T(filesystem_object::OfWorld(path)));
}

template <class T>
T OfFolder(const inspector_string& name, const folder& parent) {
    return OfItsType(T(filesystem_object::OfFolder(parent, name)));
}

// Rebuilt from the link's path text: a byte path or an encoding of the link's location is not
// carried over.
template <class T>
T FromSymlinkText(const symbolic_link& link) {
    return OfItsType(T(LocationOfText(SymlinkAsString(link))));
}

} // namespace

// The plain functions from here on give each template instance the exact signature that
// SpecialFileRegistrations takes as a function pointer. They hold no logic, so a change of
// behaviour belongs in the templates.
device_file DeviceFileFromFilesystemObj(const filesystem_object& object) {
    return FromFilesystemObj<device_file>(object);
}
device_file DeviceFileOfWorld(const inspector_string& path) {
    return OfWorld<device_file>(path);
}
// The Of marker belongs to the registered signature only and is dropped before the template is
// called.
device_file DeviceFileOfFolder(const inspector_string& name, Of, const folder& parent) {
    return OfFolder<device_file>(name, parent);
}
device_file DeviceFileFromSymlink(const symbolic_link& link) {
    return FromSymlinkText<device_file>(link);
}
fifo_file FifoFileFromFilesystemObj(const filesystem_object& object) {
    return FromFilesystemObj<fifo_file>(object);
}
fifo_file FifoFileOfWorld(const inspector_string& path) {
    return OfWorld<fifo_file>(path);
}
fifo_file FifoFileOfFolder(const inspector_string& name, Of, const folder& parent) {
    return OfFolder<fifo_file>(name, parent);
}
fifo_file FifoFileFromSymlink(const symbolic_link& link) {
    return FromSymlinkText<fifo_file>(link);
}
socket_file SocketFileFromFilesystemObj(const filesystem_object& object) {
    return FromFilesystemObj<socket_file>(object);
}
socket_file SocketFileOfWorld(const inspector_string& path) {
    return OfWorld<socket_file>(path);
}
socket_file SocketFileOfFolder(const inspector_string& name, Of, const folder& parent) {
    return OfFolder<socket_file>(name, parent);
}
socket_file SocketFileFromSymlink(const symbolic_link& link) {
    return FromSymlinkText<socket_file>(link);
}

// The type bits of the followed status decide: 020660 masks to S_IFCHR and gives "char", while
// 060660 is a block device and gives "block".
inspector_string DeviceType(Of, const device_file& device) {
    const bool character = device.Info().State() != FileStats::danglingLink &&
                           (device.Info().Stats().targetStatus.st_mode & S_IFMT) == S_IFCHR;
    return AsPlainInspectorString(ConstData(character ? "char" : "block"));
}

// major and minor split one packed device number: a number made from 8 and 1 gives 8 here and 1 in
// the function below. Both results are widened to one fixed type first.
integer MajorOfDeviceNumber(dev_t number) {
    return integer(static_cast<std::int64_t>(major(number)));
}

integer MinorOfDeviceNumber(dev_t number) {
    return integer(static_cast<std::int64_t>(minor(number)));
}

integer Major(Of, const device_file& device) {
    if (device.Info().State() == FileStats::danglingLink) throw NoSuchObject();
    // st_rdev is the number of the device this file stands for; st_dev would be the device of the
    // file system that holds the file.
    return MajorOfDeviceNumber(device.Info().Stats().targetStatus.st_rdev);
}

integer Minor(Of, const device_file& device) {
    if (device.Info().State() == FileStats::danglingLink) throw NoSuchObject();
    return MinorOfDeviceNumber(device.Info().Stats().targetStatus.st_rdev);
}

namespace {

// The ancestors of a link: its parent folder, that folder's parent, up to "/".
class symlink_ancestor_iterator {
public:
    // Must run before Next, as it sets the location from which Next climbs. For a link at
    // /usr/lib/x it gives /usr/lib, and Next then gives /usr and "/".
    folder First(Of, const symbolic_link& link) {
        const folder parent = ParentFolderOfSymlink(Of{}, link);
        last_ = parent.Location();
        return parent;
    }
    // The link itself is ignored; each step depends only on the folder returned before. The
    // registration passes no finished function, so the end of the sequence has to come from the
    // step itself.
    folder Next(Of, const symbolic_link&) {
        // ParentFolder works on a filesystem object, so one is built from the remembered location,
        // which looks at the file system again at each step.
        const folder parent = ParentFolder(Of{}, filesystem_object(last_));
        last_ = parent.Location();
        return parent;
    }

private:
    FileLocation last_;
};

using FC = FingerprintingChoice;
using SymlinkItems = folder_item_iterator<symbolic_link, symlink_visitor>;

// The special-file types come first: the link registrations cast to them.
const DerivedType<device_file, filesystem_object, FC::notFingerprinted> deviceFileType;
const DerivedType<fifo_file, filesystem_object, FC::notFingerprinted> fifoFileType;
const DerivedType<socket_file, filesystem_object, FC::notFingerprinted> socketFileType;
// Registered as a type of its own and not as derived from filesystem_object. That is why name,
// pathname, location, times and owner are registered for it again below, with functions that
// describe the link instead of its target.
const Type<symbolic_link, FC::notFingerprinted> symlinkType;
const Prop nameOfSymlink("name", "names", &NameOfSymlink);
const Prop pathOfSymlink("pathname", "pathnames", &PathOfSymlink);
const Prop locationOfSymlink("location", "locations", &LocationOfSymlink);
const Prop valueOfSymlink("value", "values", &ValueOfSymlink);
const Prop valueAccessible("value accessible", "values accessible", &ValueAccessibleOfSymlink);
const Prop parentFolderOfSymlink("parent folder", "parent folders", &ParentFolderOfSymlink);
const Prop symlinkOfWorld("symlink", "symlinks", &SymlinkOfWorld);
const Prop symlinkOfWorldBinary("symlink", "symlinks", &SymlinkOfWorldBinary);
const Prop symlinkOfFolder("symlink", "symlinks", &SymlinkOfFolder);
const Prop symlinkOfFolderBinary("symlink", "symlinks", &SymlinkOfFolderBinary);
const Prop symlinkOfEncoding("symlink", "symlinks", &SymlinkOfEncoding);
const Prop symlinkOfEncodingBinary("symlink", "symlinks", &SymlinkOfEncodingBinary);
const Prop symlinkOfObject("symlink", "symlinks", &SymlinkFromFilesystemObj);
// The property above and this cast share one function, so "symlink of" an object and the object
// "as symlink" cannot drift apart. The file and folder pairs below follow the same pattern.
const Cast<filesystem_object, symbolic_link> objectAsSymlink("symlink", &SymlinkFromFilesystemObj,
                                                             DependsOnlyOnParameters);
const Prop fileOfSymlink("file", "files", &FileFromSymbolicLink);
const Cast<symbolic_link, file> symlinkAsFile("file", &FileFromSymbolicLink,
                                              DependsOnlyOnParameters);
const Prop folderOfSymlink("folder", "folders", &FolderFromSymbolicLink);
const Cast<symbolic_link, folder> symlinkAsFolder("folder", &FolderFromSymbolicLink,
                                                  DependsOnlyOnParameters);
// The lookups and casts of a link as a device, FIFO or socket file are registered below, after the
// special-file families' own ones.
const Prop symlinkOfSymlink("symlink", "symlinks", &SymlinkFromSymlink);
const Cast<symbolic_link, symbolic_link> symlinkAsSymlink("symlink", &SymlinkFromSymlink,
                                                          DependsOnlyOnParameters);
const Cast<symbolic_link, inspector_string> symlinkAsString("string", &SymlinkAsString,
                                                            DependsOnlyOnParameters);
const Cast<symbolic_link, binary_string>
    symlinkAsBinaryString("binary_string", &SymlinkAsBinaryString, DependsOnlyOnParameters);
const Prop modificationTimeOfSymlink("modification time", "modification times",
                                     &ModificationTimeOfSymlink);
const Prop accessedTimeOfSymlink("accessed time", "accessed times", &AccessedTimeOfSymlink);
const Prop changeTimeOfSymlink("change time", "change times", &ChangeTimeOfSymlink);
const Prop userNameOfSymlink("user name", "user names", &UserNameOfSymlink);
const Prop groupNameOfSymlink("group name", "group names", &GroupNameOfSymlink);
const Prop uidOfSymlink("uid", "uids", &UIDOfSymlink);
const Prop gidOfSymlink("gid", "gids", &GIDOfSymlink);
const Prop linkCountOfSymlink("link count", "link counts", &LinkCountOfSymlink,
                              DependsOnlyOnParameters);
// Uses the plain Start, so this listing treats names that are not text in the way "files" and
// "folders" do.
const IteratedPropertyOfObject<SymlinkItems, symbolic_link, folder>
    symlinksOfFolder("symlink", "symlinks", &SymlinkItems::Start, &SymlinkItems::Finished,
                     &SymlinkItems::Next);
// Takes only a first and a next function, unlike the folder listings, which also pass a finished
// test.
const IteratedPropertyOfObject<symlink_ancestor_iterator, folder, symbolic_link>
    ancestorsOfSymlink("ancestor", "ancestors", &symlink_ancestor_iterator::First,
                       &symlink_ancestor_iterator::Next);

// One special-file family: its type, the lookups and casts, and the listing of a folder.
template <class T>
struct SpecialFileRegistrations {
    using Items = folder_item_iterator<T, special_file_visitor<T>>;

    // Creating one object of this type registers the whole family at that point of static
    // initialisation. The casts take only the singular phrase; the properties and the listing take
    // both.
    SpecialFileRegistrations(const char* singular, const char* plural,
                             T (*fromObject)(const filesystem_object&),
                             T (*ofWorld)(const inspector_string&),
                             T (*ofFolder)(const inspector_string&, Of, const folder&),
                             T (*fromSymlink)(const symbolic_link&))
        : byObject(singular, plural, fromObject),
          objectCast(singular, fromObject, DependsOnlyOnParameters),
          byPath(singular, plural, ofWorld), byName(singular, plural, ofFolder),
          bySymlink(singular, plural, fromSymlink),
          symlinkCast(singular, fromSymlink, DependsOnlyOnParameters),
          listing(singular, plural, &Items::Start, &Items::Finished, &Items::Next) {}

    // Members are initialised in the order of declaration, whatever the order of the initialiser
    // list, so the order here is the order of registration. Moving a member changes which of two
    // competing registrations comes later.
    Prop byObject;
    Cast<filesystem_object, T> objectCast;
    Prop byPath;
    Prop byName;
    // Receives the function that rebuilds the location from text. The registrations by symbolic
    // link at the end must therefore stay after the three family objects.
    Prop bySymlink;
    Cast<symbolic_link, T> symlinkCast;
    IteratedPropertyOfObject<Items, T, folder> listing;
};

const Prop deviceType("device type", "device types", &DeviceType);
const Prop majorOf("major", "majors", &Major);
const Prop minorOf("minor", "minors", &Minor);
// The four functions must be those of the same T: the template parameter fixes their return type,
// so a function of another family does not compile.
const SpecialFileRegistrations<device_file> deviceFiles("device file", "device files",
                                                        &DeviceFileFromFilesystemObj,
                                                        &DeviceFileOfWorld, &DeviceFileOfFolder,
                                                        &DeviceFileFromSymlink);
const SpecialFileRegistrations<fifo_file> fifoFiles("fifo file", "fifo files",
                                                    &FifoFileFromFilesystemObj, &FifoFileOfWorld,
                                                    &FifoFileOfFolder, &FifoFileFromSymlink);
const SpecialFileRegistrations<socket_file> socketFiles("socket file", "socket files",
                                                        &SocketFileFromFilesystemObj,
                                                        &SocketFileOfWorld, &SocketFileOfFolder,
                                                        &SocketFileFromSymlink);

// The special-file families register lookups and casts by "symlink" that rebuild the link's
// location from its text, which a name that is not text does not survive. These, which keep the
// link's location, are registered later and so are the ones an expression reaches: the registry
// finds the later of two registrations of one property or cast.
const Prop deviceFileOfSymbolicLink("device file", "device files", &DeviceFileFromSymbolicLink);
// The cast is repeated along with the property because the family registered both; with only the
// property repeated, "as device file" would still go through the path text.
const Cast<symbolic_link, device_file>
    symbolicLinkAsDeviceFile("device file", &DeviceFileFromSymbolicLink, DependsOnlyOnParameters);
// FIFO and socket files need the same pair as devices, each placed after its own family object
// above.
const Prop fifoFileOfSymbolicLink("fifo file", "fifo files", &FifoFileFromSymbolicLink);
const Cast<symbolic_link, fifo_file> symbolicLinkAsFifoFile("fifo file", &FifoFileFromSymbolicLink,
                                                            DependsOnlyOnParameters);
const Prop socketFileOfSymbolicLink("socket file", "socket files", &SocketFileFromSymbolicLink);
const Cast<symbolic_link, socket_file>
    symbolicLinkAsSocketFile("socket file", &SocketFileFromSymbolicLink, DependsOnlyOnParameters);

} // namespace
