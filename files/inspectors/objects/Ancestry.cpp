// Ancestors and descendants: the walk up through parent folders and the depth-first walk down
// through a stack of directory loops, with their registrations.
#include "files/inspectors/objects/Ancestry.h"

#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"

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

void descendant_iterator::AddLocation(const FileLocation& location, const struct stat& status) {
    auto loop = std::make_unique<FileLoop>();
    loop->InspectorStart(location, UStringRef<UTF8>(), true, true);
    levels_.push_back({std::move(loop), status.st_dev, status.st_ino});
}

bool descendant_iterator::OnCurrentPath(const struct stat& status) const {
    for (const Level& level : levels_)
        if (level.device == status.st_dev && level.inode == status.st_ino) return true;
    return false;
}

filesystem_object descendant_iterator::NextWithFilter(Filter filter) {
    while (!levels_.empty()) {
        Check_For_Inspector_Interruption();
        FileLoop* loop = levels_.back().loop.get();
        if (!loop->Unfinished()) {
            levels_.pop_back();
            continue;
        }
        const FileItem entry = **loop;
        const DescendAndAddFlags flags = filter(entry);
        const struct stat& status = entry.Info().TargetStatus();
        if ((flags & descend) != 0 && !OnCurrentPath(status)) AddLocation(entry.Location(), status);
        if ((flags & add) != 0) {
            try {
                filesystem_object object(entry.Location());
                ++*loop;
                return object;
            } catch (const NoSuchObject&) {
                // Gone since its status was read: skipped.
            }
        }
        ++*loop;
    }
    throw NoSuchObject();
}

file descendant_iterator::First(Of, const folder& top) {
    Init();
    AddLocation(top.Location(), top.Info().Stats().targetStatus);
    return Next(Of{}, top);
}

file descendant_iterator::Next(Of, const folder&) {
    return Checked<file>(NextWithFilter(&DescendantFileFilter),
                         &filesystem_object::PassesFileCheck);
}

folder descendant_iterator::FirstFolder(Of, const folder& top) {
    Init();
    AddLocation(top.Location(), top.Info().Stats().targetStatus);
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
