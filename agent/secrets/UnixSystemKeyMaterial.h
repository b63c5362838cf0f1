// The inputs of the computer-bound key, kept in the common data folder ("/var/opt/ZELCommon")
// that the components of one computer share:
//
//   - the salt: the low bytes of the modification times of four marker files, made once with a
//     random low byte, read as one 32-bit number in decimal;
//   - the key base: 36 secret bytes of the installation in "KeyBase" (0400), drawn from the
//     secure random source the first time it is needed, never built in and never logged;
//   - the IV base: the computer's name, recorded in the computer-name history "ZELHostname.id"
//     under the component that used it ("Client" for the agent), so that values stored under an
//     earlier name can still be read after a rename.
//
// The markers and the history each have a cross-process lock (".IDAccess", ".HostIDAccess");
// an operation that cannot take its lock within 10 seconds fails and writes nothing.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"

#include <string>
#include <vector>

// A key input cannot be read or made: a marker or the key base is missing or damaged, a lock
// was not taken in time.
class SystemKeyMaterialUnavailable : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// One entry of the computer-name history: a name and the components that used it as IV base.
struct IVHistory {
    IVHistory() = default;
    IVHistory(std::string name, std::string component)
        : name(std::move(name)), components{std::move(component)} {}

    std::string name;
    std::vector<std::string> components;

    using List = std::vector<IVHistory>;
    // Records the component under the name; true when the list changed.
    static bool AddIVToList(const std::string& name, const std::string& component, List& list);
    // Removes the component from every entry of another name, and entries left without any;
    // true when a component was removed.
    static bool RemoveNonMatchingFromList(const std::string& name, const std::string& component,
                                          List& list);
    // The history of the file; empty when it is missing or its root is not `Hostnames`. A file
    // that is not well-formed XML throws the parser's error.
    static List LoadIVs(const std::string& path);
    // Writes the history to a unique temporary file beside `path`, forces it to disk and renames
    // it over `path` (mode 0600): a reader or a crash finds the old or the new history, whole.
    static void SaveIVs(const std::string& path, const List& list);
    // The XML text of a history.
    static std::string XMLText(const List& list);
};

namespace UnixPlatform {

// The key material of one common data folder.
class SystemKeyMaterial {
public:
    explicit SystemKeyMaterial(std::string folder);

    const std::string& Folder() const { return folder_; }
    // The four marker files, in salt order.
    std::vector<std::string> SaltFiles() const;
    std::string HistoryFile() const { return folder_ + "/ZELHostname.id"; }
    std::string KeyBaseFile() const { return folder_ + "/KeyBase"; }

    // The salt text; makes the folder (0500) and the four markers (0400) when marker 4 is
    // missing. A marker 4 missing beside another marker fails, overwriting nothing.
    std::string GetFileModTimeSalt() const;
    // The 36-byte key base, made once when absent (written whole beside it and linked in place,
    // so that no reader finds a part of it). A short or unreadable one throws.
    std::string GetCommonKeyBase() const;
    // The history; empty, creating nothing, without the folder.
    IVHistory::List GetIVHistory() const;
    void AddIVToFile(const std::string& name, const std::string& component) const;
    // Keeps `component` recorded only under `presentName`.
    void PurgeIVHistory(const std::string& presentName, const std::string& component) const;
    void FixPermissionOfSaltFiles() const;
    void FixPermissionOfIVHistoryFiles() const;

private:
    void EnsureFolder() const;
    bool FolderExists() const;

    std::string folder_;
};

// The agent's key material, in "/var/opt/ZELCommon", made once.
const SystemKeyMaterial& TheSystemKeyMaterial();

// The agent's component name, "Client".
const std::string& GetSystemDerivedComponentName();
std::string GetSystemDerivedSalt();
std::string GetSystemDerivedKeyBase();
// The computer's name, after recording it in the history under "Client".
std::string GetSystemDerivedIVBase();
// The computer's name as the key uses it (empty when it cannot be read).
std::string PresentComputerName();

// The agent's key material: the history, and its maintenance for the present computer name.
IVHistory::List GetIVHistory();
void AddIVToFile(const std::string& name, const std::string& component);
void PurgeIVHistory();
void FixPermissionOfIVHistoryFiles();
void FixPermissionOfSaltFiles();

} // namespace UnixPlatform
