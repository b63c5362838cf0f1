// The relevance "process": a process's name and ids from its status record, and its command-line
// arguments. A listed process reads its status record on the first request for its name or ids
// (counting the processes reads none); the copies of one value share what was read.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/solaris/readers/CmdLineArgReader.h"

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>

class process {
public:
    static constexpr const char* inspectorTypeName = "process";

    // `name` in the local 8-bit encoding; `idText` the decimal process id.
    process(std::string name, std::string idText, std::int64_t ppid, std::int64_t uid,
            std::int64_t euid);
    // A process of the listing: its status record is read when first needed. When it cannot be
    // read then (the process has ended) the name is "unnamed" and the ids are as read, -1 when
    // the record was unreadable.
    explicit process(std::string idText);

    const std::string& Name() const { return Status().name; }
    std::int64_t Ppid() const { return Status().ppid; }
    std::int64_t Uid() const { return Status().uid; }
    std::int64_t Euid() const { return Status().euid; }

    std::string idText;
    // Shared by the copies of one value, so that the arguments are read once.
    std::shared_ptr<CmdLineArgSet> arguments;

private:
    struct StatusRecord {
        bool read = false;
        std::string name;
        std::int64_t ppid = -1;
        std::int64_t uid = -1;
        std::int64_t euid = -1;
    };
    const StatusRecord& Status() const;

    // Shared by the copies of one value, so that the record is read once.
    std::shared_ptr<StatusRecord> status_;
};

// The id text as a signed 32-bit decimal number; -1 when it does not read as one.
long stringToPID(const std::string& idText);

// The process with that id (its low 32 bits); NoSuchObject when its status record yields no
// name. Process 0 is found so too.
process numberedprocess_of_world(std::uint64_t id);

// One open listing of the process folder.
class ProcessListing {
public:
    ProcessListing() = default;
    ~ProcessListing() { Close(); }
    ProcessListing(const ProcessListing&) = delete;
    ProcessListing& operator=(const ProcessListing&) = delete;

    // Starts the listing again; FileIOError when the process folder cannot be opened.
    void Open();
    // The next process of the listing; NoSuchObject at its end, FileIOError when the folder
    // cannot be read.
    process Next();

private:
    int Close();
    // Whether the entry is a folder, as a status read of it (following a link) would say.
    bool IsFolder(const dirent& entry) const;

    std::string root_;
    DIR* folder_ = nullptr;
};

// The processes whose name equals a pattern byte for byte, or, when the pattern ends with "*",
// starts with the text before it. First and Next throw NoSuchObject when no further process
// matches, FileIOError when the process folder cannot be read.
class namedprocess_iterator {
public:
    process First(const inspector_string& pattern);
    process Next(const inspector_string& pattern);

private:
    ProcessListing listing_;
};
