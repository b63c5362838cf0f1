// The process vocabulary: every process of the process file system (in listing order, all of
// them, or those whose name matches a pattern), the process of an id, and each process's name,
// ids, users, command-line arguments and environment. Its executable file is a file value, so the
// file inspectors register that phrase (files/inspectors/objects/ProcessImageFile.cpp).
#include "relevance/inspectors/solaris/processes/ProcessInspectors.h"

#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/system/ProcessNames.h"
#include "foundation/io/system/UnixProcFileSystem.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/sessions/SessionInfo.h"
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"
#include "relevance/inspectors/system/Environment.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/UserEntries.h"
#include "relevance/types/core/Integer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

process::process(std::string name, std::string idText, std::int64_t ppid, std::int64_t uid,
                 std::int64_t euid)
    : idText(std::move(idText)),
      arguments(std::make_shared<CmdLineArgSet>(stringToPID(this->idText))),
      status_(
          std::make_shared<StatusRecord>(StatusRecord{true, std::move(name), ppid, uid, euid})) {}

process::process(std::string idText)
    : idText(std::move(idText)),
      arguments(std::make_shared<CmdLineArgSet>(stringToPID(this->idText))),
      status_(std::make_shared<StatusRecord>()) {}

namespace {
constexpr std::uint32_t kNameBuffer = 1024;
} // namespace

const process::StatusRecord& process::Status() const {
    StatusRecord& record = *status_;
    if (record.read) return record;
    char name[kNameBuffer];
    long long ppid = -1;
    long long uid = -1;
    long long euid = -1;
    const auto pid = static_cast<std::uint32_t>(std::strtoul(idText.c_str(), nullptr, 10));
    if (!ProcessIdToName(pid, name, sizeof name, ppid, uid, euid)) std::strcpy(name, "unnamed");
    record.name = name;
    record.ppid = ppid;
    record.uid = uid;
    record.euid = euid;
    record.read = true;
    return record;
}

long stringToPID(const std::string& idText) {
    if (idText.empty()) return -1;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(idText.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) return -1;
    return static_cast<long>(value);
}

namespace {

// Whether a process name matches a pattern: a final "*" asks for a prefix, anything else for
// the whole name, byte for byte.
bool Matches(const std::string& name, const std::string& pattern) {
    if (!pattern.empty() && pattern.back() == '*')
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return name == pattern;
}

class process_iterator {
public:
    process First() {
        listing_.Open();
        return Next();
    }
    process Next() { return listing_.Next(); }

private:
    ProcessListing listing_;
};

} // namespace

void ProcessListing::Open() {
    if (Close() != 0) throw FileIOError(0);
    root_ = UnixPlatform::ProcFileSystemRoot();
    folder_ = ::opendir(root_.c_str());
    if (folder_ == nullptr) throw FileIOError(0);
}

process ProcessListing::Next() {
    if (folder_ == nullptr) throw NoSuchObject();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder_);
        if (entry == nullptr) {
            if (errno != 0) throw FileIOError(0);
            throw NoSuchObject();
        }
        if (std::atol(entry->d_name) == 0 || !IsFolder(*entry)) continue;
        return process(entry->d_name);
    }
}

bool ProcessListing::IsFolder(const dirent& entry) const {
    // The listing tells the kind of most entries itself, which spares a status read for each
    // process; a link, or an entry of a kind it does not tell, is followed.
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
    struct stat status {};
    const std::string path = root_ + "/" + entry.d_name;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int ProcessListing::Close() {
    const int result = folder_ != nullptr ? ::closedir(folder_) : 0;
    folder_ = nullptr;
    return result;
}

process namedprocess_iterator::First(const inspector_string& pattern) {
    listing_.Open();
    return Next(pattern);
}

process namedprocess_iterator::Next(const inspector_string& pattern) {
    const std::string wanted = UTF8Bytes(pattern);
    for (;;) {
        process candidate = listing_.Next();
        if (Matches(candidate.Name(), wanted)) return candidate;
    }
}

namespace {

process numberedprocess_of_world_getter(const integer& id) {
    return numberedprocess_of_world(static_cast<std::uint64_t>(id.Value()));
}

inspector_string name_of_process(Of, const process& p) {
    return UTF8String(LocalTextAsUTF8(p.Name().data(), p.Name().size()));
}

integer pid_of_process(Of, const process& p) {
    return integer(stringToPID(p.idText));
}

integer ppid_of_process(Of, const process& p) {
    return integer(p.Ppid());
}

qorb_user UserOfId(std::int64_t uid) {
    return qorb_user(UTF8String(UserIdToName(uid)), inspector_string(), uid);
}

qorb_user user_of_process(Of, const process& p) {
    return UserOfId(p.Uid());
}

qorb_user euser_of_process(Of, const process& p) {
    return UserOfId(p.Euid());
}

inspector_string ArgumentAt(const process& p, std::uint32_t index) {
    return UTF8String((*p.arguments)[index]);
}

class cmd_line_arg_iterator {
public:
    inspector_string First(Of, const process& p) {
        index_ = 0;
        return Next(Of{}, p);
    }
    inspector_string Next(Of, const process& p) { return ArgumentAt(p, ++index_); }

private:
    std::uint32_t index_ = 0;
};

inspector_string cmd_line_arg_of_process(const integer& index, Of, const process& p) {
    return ArgumentAt(p, static_cast<std::uint32_t>(index.Value()));
}

environment environment_of_process(Of, const process& p) {
    return environment(stringToPID(p.idText));
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<process, FingerprintingChoice::notFingerprinted> processType;
const Prop processById("process", "processes", &numberedprocess_of_world_getter);
const IteratedPropertyOfWorld<process_iterator, process>
    processes("process", "processes", &process_iterator::First, &process_iterator::Next);
const IteratedPropertyByIndexOfWorld<namedprocess_iterator, process, inspector_string>
    namedProcesses("process", "processes", &namedprocess_iterator::First,
                   &namedprocess_iterator::Next);
const Prop name("name", "names", &name_of_process, pure);
const Prop pid("pid", "pids", &pid_of_process, pure);
const Prop id("id", "ids", &pid_of_process, pure);
const Prop processId("process id", "process ids", &pid_of_process, pure);
const Prop ppid("ppid", "ppids", &ppid_of_process, pure);
const Prop user("user", "users", &user_of_process, pure);
const Prop effectiveUser("effective user", "effective users", &euser_of_process, pure);
const IteratedPropertyOfObject<cmd_line_arg_iterator, inspector_string, process>
    arguments("command line argument", "command line arguments", &cmd_line_arg_iterator::First,
              &cmd_line_arg_iterator::Next);
const Prop argumentByIndex("command line argument", "command line arguments",
                           &cmd_line_arg_of_process);
const Prop environmentOfProcess("environment", "environments", &environment_of_process, pure);

} // namespace

process numberedprocess_of_world(std::uint64_t id) {
    const auto pid = static_cast<std::uint32_t>(id);
    char name[kNameBuffer];
    long long ppid = -1;
    long long uid = -1;
    long long euid = -1;
    if (!ProcessIdToName(pid, name, sizeof name, ppid, uid, euid)) throw NoSuchObject();
    return process(name, std::to_string(pid), ppid, uid, euid);
}
