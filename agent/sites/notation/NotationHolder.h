// NotationHolder: carries the notations of content files over to their next versions. Making an
// item for a content file moves the file's working copy aside (its records stay readable there)
// and starts the file's notations afresh; the message index then asks TransferNotation for every
// message of the new version, which takes the old state of a message with the same content id.
// Committed, the old records are deleted; otherwise the old working copy is put back with the
// count it had.
//
//     NotationHolder holder(file);
//     ... read the new version, calling holder.TransferNotation(...) per message ...
//     holder.TransferRemaining(resultFile, nullptr);
//     holder.Commit();
#pragma once

#include "agent/sites/notation/Notation.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MessageFile;
class MessageFileOwner;
class StoredNotationFile;

class NotationHolderItem {
public:
    // Mark bits of an entry.
    static constexpr std::uint8_t takenOver = 0x1;
    static constexpr std::uint8_t userNotify = 0x2;
    static constexpr std::uint8_t listAsIrrelevant = 0x4;

    struct Entry {
        std::uint64_t id = 0;
        std::uint32_t index = 0;
        std::uint8_t mark = 0;
    };

    // Takes the entries of the file's current records and moves them aside. A file error stops
    // it where it got to; it is written to the agent log. With `deleteFile` the content file is
    // dropped from its site once the holder commits.
    explicit NotationHolderItem(MessageFile& file, bool deleteFile = false);

    // The record index of the first entry with `id`, marked taken over; -1 when none.
    int FindDravinID(std::uint64_t id);

    MessageFile& File() const { return *m_file; }
    // The content file is still there (DeleteFile has not run).
    bool HasFile() const { return m_file != nullptr; }
    bool DeleteFlag() const { return m_deleteFile; }
    // Drops the content file from its site with its notation store and working copy; the
    // records moved aside stay until the holder ends.
    void DeleteFile();
    // Where the records were moved aside (set once they were).
    const FileLocation& TemporaryCopy() const { return m_temporaryCopy; }
    const std::vector<Entry>& Entries() const { return m_entries; }
    bool Moved() const { return m_moved; }
    std::uint32_t CountBefore() const { return m_countBefore; }

private:
    MessageFile* m_file;
    std::vector<Entry> m_entries;
    std::uint32_t m_countBefore = 0;
    bool m_moved = false;
    bool m_deleteFile = false;
    FileLocation m_temporaryCopy;
};

class NotationHolder {
public:
    NotationHolder() = default;
    explicit NotationHolder(MessageFile& file) { Add(file); }
    NotationHolder(const NotationHolder&) = delete;
    NotationHolder& operator=(const NotationHolder&) = delete;
    // Commits or rolls back; never throws.
    ~NotationHolder();

    void Add(MessageFile& file);
    // As Add, and the content file is dropped from its site when the holder commits.
    void PrepareToDelete(MessageFile& file);
    void Commit() { m_committed = true; }
    // Drops from their sites the content files given to PrepareToDelete (once each); the
    // committed holder does it when it ends.
    void DeleteMessageFiles();

    // The notation of message `index` of the new version of `file`; returns its flags.
    MessageFlags TransferNotation(MessageFile& file, std::uint64_t id, std::uint32_t index,
                                  const PersistentMessageLocationData& location, bool groupLeader);
    // Every entry not taken over is reported to `removed` (when given), and those to be listed
    // as irrelevant are appended to `resultFile`: "-" (user notify) or "!", the id, CR LF.
    void TransferRemaining(const FileLocation& resultFile,
                           const std::function<void(std::uint64_t, MessageFileOwner&)>& removed);

private:
    std::vector<std::unique_ptr<NotationHolderItem>> m_items;
    bool m_committed = false;
};
