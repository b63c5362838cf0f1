// The relevance "running application" and "recent application": the executables of the process
// table's entries as "application" values, those with running processes and every entry, listed
// or found by application name (the last component of the path, compared byte for byte). Every
// answer folds the table's change counter into its fingerprint, so that a cached answer holds
// while the table is unchanged.
#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/text/strings/AutoUString.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

const InspectorProcessTableContext& ProcessTableContext() {
    const auto* context =
        dynamic_cast<const InspectorProcessTableContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

// The operation of the context; InspectorProcessTableContextError when it is empty.
template <class Operation>
Operation Required(Operation operation) {
    if (operation == nullptr) throw InspectorProcessTableContextError();
    return operation;
}

void DependsOnProcessTable(Fingerprinter& fingerprint) {
    const std::uint32_t counter = Required(ProcessTableContext().GetInstance)();
    FingerprintBytewise(fingerprint, counter);
}

// The executable of an entry. One that was there when the entry was made must still be a
// regular file (links followed); one that was missing then is a value for its path as it is.
application ApplicationOfEntry(const AutoUString<UTF8>& path, bool fileFound) {
    application value(fileFound, FileLocation(path.Ref()));
    if (!value.PassesFileCheck()) throw NoSuchObject();
    return value;
}

// Entry `index`: false past the last one.
struct Entry {
    AutoUString<UTF8> path;
    bool firstOfPath = false;
    bool fileFound = false;
};
bool ReadEntry(std::uint32_t index, Entry& entry) {
    return Required(ProcessTableContext().GetProcessName)(index, entry.path, entry.firstOfPath,
                                                          entry.fileFound);
}

// A path's first entry that has running processes: each path at most once.
bool Listed(std::uint32_t index, const Entry& entry) {
    return entry.firstOfPath && Required(ProcessTableContext().GetProcessActive)(index);
}

// The application of an entry, when its executable can still be made into one.
std::optional<application> ApplicationAt(const Entry& entry) {
    try {
        return ApplicationOfEntry(entry.path, entry.fileFound);
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

// The listings pass over an entry whose executable is gone since it was made and go on with the
// next one: the entries after it are still there.
class running_app_iterator {
public:
    void Start() { index = 0; }
    bool Finished() {
        for (Entry entry;; ++index) {
            if (!ReadEntry(index, entry)) return true;
            if (Listed(index, entry)) return false;
        }
    }
    application Next() {
        for (Entry entry;;) {
            if (!ReadEntry(index, entry)) throw NoSuchObject();
            const std::uint32_t at = index++;
            if (!Listed(at, entry)) continue;
            if (std::optional<application> value = ApplicationAt(entry)) return *value;
        }
    }

private:
    std::uint32_t index = 0;
};

class recent_app_iterator {
public:
    void Start() { index = 0; }
    bool Finished() {
        Entry entry;
        return !ReadEntry(index, entry);
    }
    application Next() {
        for (Entry entry;;) {
            if (!ReadEntry(index, entry)) throw NoSuchObject();
            ++index;
            if (std::optional<application> value = ApplicationAt(entry)) return *value;
        }
    }

private:
    std::uint32_t index = 0;
};

// Whether the first entry with this path found its executable when it was made: the table's
// lookup of all entries by name leaves that flag as it was.
bool FileFoundOfPath(const UStringRef<UTF8>& path) {
    Entry entry;
    for (std::uint32_t index = 0; ReadEntry(index, entry); ++index)
        if (entry.path.Ref().SizeInUnits() == path.SizeInUnits() &&
            std::equal(path.begin(), path.end(), entry.path.begin()))
            return entry.fileFound;
    return false;
}

application RunApp_of(const inspector_string& name) {
    AutoUString<UTF8> path;
    bool fileFound = false;
    if (!Required(ProcessTableContext().GetProcessActiveByName)(name.Text(), path, fileFound))
        throw NoSuchObject();
    return ApplicationOfEntry(path, fileFound);
}

application RecentApp_of(const inspector_string& name) {
    AutoUString<UTF8> path;
    bool unused = false;
    if (!Required(ProcessTableContext().GetProcessByName)(name.Text(), path, unused))
        throw NoSuchObject();
    return ApplicationOfEntry(path, FileFoundOfPath(path.Ref()));
}

const Prop runningByName("running application", "running applications", &RunApp_of,
                         &DependsOnProcessTable);
const Prop recentByName("recent application", "recent applications", &RecentApp_of,
                        &DependsOnProcessTable);
const IteratedPropertyOfWorld<running_app_iterator, application>
    running("running application", "running applications", &running_app_iterator::Start,
            &running_app_iterator::Finished, &running_app_iterator::Next, &DependsOnProcessTable);
const IteratedPropertyOfWorld<recent_app_iterator, application>
    recent("recent application", "recent applications", &recent_app_iterator::Start,
           &recent_app_iterator::Finished, &recent_app_iterator::Next, &DependsOnProcessTable);

} // namespace
