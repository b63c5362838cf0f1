// Ancestors and descendants: the walk up through parent folders and the depth-first tree walk
// down, with their registrations.
#include "files/inspectors/objects/Ancestry.h"

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/PathBytes.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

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
    top_ = FileLocation();
    folder_ = FileLocation();
    textAbove_ = 0;
}

void descendant_iterator::AddLocation(const FileLocation& location) {
    Init();
    const auto path = location.LibPath();
    // Through a link at the folder itself, as the folder's own loop would list it.
    const UnixPlatform::OwnedDescriptor top(UnixPlatform::OpenFollowedFolder(path.begin()));
    if (!top.IsOpen()) return;
    walk_ = std::make_unique<UnixPlatform::TreeWalk>(
        top.Get(), location, UnixPlatform::WalkOrder::Collated, &UnixPlatform::LoopNameText);
    top_ = location;
    folder_ = location;
}

void descendant_iterator::Entered() {
    folder_ = walk_->ChildLocation(folder_, walk_->Name());
    if (textAbove_ == 0 && folder_.IsBinary() && !top_.IsBinary()) textAbove_ = walk_->Depth();
}

void descendant_iterator::Left() {
    const std::size_t depth = walk_->Depth();
    if (depth == 0) {
        folder_ = top_;
        textAbove_ = 0;
        return;
    }
    // The folder above, whose path the current one begins with: the names below the top hold no
    // '/', so it ends at the last one.
    folder_ = folder_.Parent();
    if (depth < textAbove_) {
        // Above the first name that is not text, the locations are text again.
        folder_ = FileLocation(AsUTF8(folder_.BinaryPathRef()));
        textAbove_ = 0;
    }
    if (!folder_.IsBinary()) folder_.SetEncoding(top_.Encoding());
}

bool descendant_iterator::CurrentItem(FileItem& item) {
    const std::string& name = walk_->Name();
    const FileLocation location(walk_->ChildLocation(folder_, name));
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
            Left();
            continue;
        }
        FileItem entry;
        if (!CurrentItem(entry)) continue;
        const DescendAndAddFlags flags = filter(entry);
        // Made while the folder that holds it is the walk's current one.
        std::optional<filesystem_object> value;
        if ((flags & add) != 0) {
            try {
                value.emplace(entry.Location(), walk_->Folder(), walk_->Name().c_str());
            } catch (const NoSuchObject&) {
                // Gone since its status was read: skipped.
            }
        }
        // A folder that cannot be entered (unreadable, already on the path) gives no entries.
        if ((flags & descend) != 0 && walk_->Enter(true)) Entered();
        if (value) return *std::move(value);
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
