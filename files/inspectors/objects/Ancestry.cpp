// Ancestors and descendants: the walk up through parent folders and the depth-first tree walk
// down, with their registrations.
#include "files/inspectors/objects/Ancestry.h"

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

folder ParentOf(const FileLocation& location) {
    if (location.IsRoot()) throw NoSuchObject();
    folder parent(location.Parent());
    if (!parent.PassesFolderCheck()) throw NoSuchObject();
    return parent;
}

template <class T>
T Checked(const filesystem_object& object, bool (filesystem_object::*check)() const) {
    T value(object);
    if (!(value.*check)()) throw NoSuchObject();
    return value;
}

} // namespace

folder ancestor_iterator::First(Of, const filesystem_object& object) {
    folder parent = ParentOf(object.Info().Location());
    last_ = parent.Location();
    return parent;
}

folder ancestor_iterator::Next(Of, const filesystem_object&) {
    folder parent = ParentOf(last_);
    last_ = parent.Location();
    return parent;
}

descendant_iterator::DescendAndAddFlags DescendantFileFilter(const FileItem& entry) {
    if (entry.IsDirectory()) return descendant_iterator::descend;
    return entry.IsFile() ? descendant_iterator::add : descendant_iterator::neither;
}

descendant_iterator::DescendAndAddFlags DescendantFolderFilter(const FileItem& entry) {
    return entry.IsDirectory() ? descendant_iterator::both : descendant_iterator::neither;
}

void descendant_iterator::Init() {
    walk_.reset();
    folder_.reset();
}

void descendant_iterator::AddLocation(const FileLocation& location) {
    Init();
    const auto path = location.LibPath();
    // Through a link at the folder itself, as the folder's own loop would list it.
    const UnixPlatform::OwnedDescriptor top(UnixPlatform::OpenFollowedFolder(path.begin()));
    if (!top.IsOpen()) return;
    walk_ = std::make_unique<UnixPlatform::TreeWalk>(
        top.Get(), location, UnixPlatform::WalkOrder::Collated, &UnixPlatform::LoopNameText);
}

bool descendant_iterator::CurrentItem(FileItem& item) {
    if (!folder_) folder_ = FileLocation(walk_->FolderLocation());
    const std::string& name = walk_->Name();
    const FileLocation location(walk_->ChildLocation(*folder_, name));
    const int error = item.Lookup(location, walk_->Folder(), name.c_str());
    // Gone since the folder was listed: skipped. A link that leads nowhere is the loop's error.
    struct stat own {};
    if (error == ENOENT &&
        ::fstatat(walk_->Folder(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return false;
    item.HandleGetError(error, false);
    return true;
}

filesystem_object descendant_iterator::NextWithFilter(Filter filter) {
    while (walk_) {
        Check_For_Inspector_Interruption();
        if (!walk_->Next()) break;
        if (walk_->Step() == UnixPlatform::TreeWalk::Steps::Left) {
            folder_.reset();
            continue;
        }
        FileItem entry;
        if (!CurrentItem(entry)) continue;
        const DescendAndAddFlags flags = filter(entry);
        // A folder that cannot be entered (unreadable, already on the path) gives no entries.
        if ((flags & descend) != 0 && walk_->Enter(true)) folder_.reset();
        if ((flags & add) == 0) continue;
        try {
            return filesystem_object(entry.Location());
        } catch (const NoSuchObject&) {
            // Gone since its status was read: skipped.
        }
    }
    throw NoSuchObject();
}

file descendant_iterator::First(Of, const folder& top) {
    AddLocation(top.Location());
    return Next(Of{}, top);
}

file descendant_iterator::Next(Of, const folder&) {
    return Checked<file>(NextWithFilter(&DescendantFileFilter),
                         &filesystem_object::PassesFileCheck);
}

folder descendant_iterator::FirstFolder(Of, const folder& top) {
    AddLocation(top.Location());
    return NextFolder(Of{}, top);
}

folder descendant_iterator::NextFolder(Of, const folder&) {
    return Checked<folder>(NextWithFilter(&DescendantFolderFilter),
                           &filesystem_object::PassesFolderCheck);
}

namespace {

const IteratedPropertyOfObject<ancestor_iterator, folder, filesystem_object>
    ancestors("ancestor", "ancestors", &ancestor_iterator::First, &ancestor_iterator::Next);
const IteratedPropertyOfObject<descendant_iterator, file, folder>
    descendants("descendant", "descendants", &descendant_iterator::First,
                &descendant_iterator::Next);
const IteratedPropertyOfObject<descendant_iterator, folder, folder>
    descendantFolders("descendant folder", "descendant folders", &descendant_iterator::FirstFolder,
                      &descendant_iterator::NextFolder);

} // namespace
