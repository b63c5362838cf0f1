// Carrying notations over to the next version of a content file.
#include "agent/sites/notation/NotationHolder.h"

#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/notation/NotationStore.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/FileWritingPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <exception>
#include <string>

namespace {

StoredNotationFile& StoreOf(MessageFile& file) {
    auto* store = dynamic_cast<StoredNotationFile*>(&file.GetNotationFile());
    if (!store) throw NoNotationStore();
    return *store;
}

// The error of the running catch, as the log lines name it.
std::string CaughtText(const char* where) {
    try {
        throw;
    } catch (const FileIOError& error) {
        return std::string(where) + " caught FileIOError " + error.what();
    } catch (const DebuggableException& error) {
        return std::string(where) + " caught DebuggableException " + error.what();
    } catch (...) {
        return std::string(where) + " caught exception";
    }
}

// One 104-byte record of a file at `index`; short reads give zeros.
NotationBuffer ReadRecordAt(const FileLocation& location, std::uint32_t index) {
    FileWritingPath path(location);
    std::array<std::uint8_t, NotationBuffer::size> bytes{};
    const ssize_t got = ::pread(path.Descriptor(), bytes.data(), bytes.size(),
                                static_cast<off_t>(index) * NotationBuffer::size);
    if (got < 0) path.ThrowError(location, errno);
    path.Close();
    return NotationBuffer(ConstData(bytes.data(), bytes.size()));
}

} // namespace

NotationHolderItem::NotationHolderItem(MessageFile& file, bool deleteFile)
    : m_file(&file), m_deleteFile(deleteFile) {
    try {
        StoredNotationFile& store = StoreOf(file);
        m_countBefore = store.Count();
        if (file.SideLined()) {
            store.ClearDatabaseFlag();
            return;
        }
        if (store.DatabaseFlag()) store.ReadCompatibleNotations();
        const FileLocation& workingCopy = store.Context().workingCopy;
        std::uint32_t groupBegin = 0;
        std::uint32_t groupEnd = 0;
        bool haveGroup = false;
        for (std::uint32_t index = 0; index < m_countBefore; ++index) {
            Notation notation;
            try {
                notation.Unpack(ReadRecordAt(workingCopy, index));
            } catch (const InvalidNotation&) {
                continue; // a record never written: nothing to carry over
            }
            const PersistentMessageLocationData& at = notation.LocationData();
            const bool leaf = (at.flags & MessageFlag::leaf) != 0;
            bool group = false;
            if (!leaf && (at.flags & MessageFlag::multiActionGroup) != 0) {
                group = !(haveGroup && at.rangeBegin >= groupBegin && at.rangeEnd <= groupEnd);
                if (group) {
                    groupBegin = at.rangeBegin;
                    groupEnd = at.rangeEnd;
                    haveGroup = true;
                }
            }
            if (!leaf && !group) continue;
            Entry entry{notation.DravinID(), index, 0};
            if (at.flags & MessageFlag::userNotify) entry.mark |= userNotify;
            const std::uint16_t kind = notation.GetActionState().m_actionFlags;
            if (((at.flags & MessageFlag::relevant) || notation.DateFalse() != Instant()) &&
                (kind & 0x10) == 0 && (kind & 0x08) == 0)
                entry.mark |= listAsIrrelevant;
            m_entries.push_back(entry);
        }
        store.MoveToTemporary();
        m_temporaryCopy = store.Context().temporaryCopy;
        m_moved = true;
    } catch (...) {
        try {
            ContentLog::MakeEntry(CaughtText("NotationHolderItem::NotationHolderItem") + " " +
                                  ContentLog::PathText(file.Location()));
        } catch (...) {
        }
    }
}

int NotationHolderItem::FindDravinID(std::uint64_t id) {
    for (Entry& entry : m_entries)
        if (entry.id == id) {
            entry.mark |= takenOver;
            return static_cast<int>(entry.index);
        }
    return -1;
}

void NotationHolderItem::DeleteFile() {
    MessageFile* file = m_file;
    m_file = nullptr;
    file->DeleteNotationFile(true);
    file->Owner().DeleteMessageFile(file);
}

void NotationHolder::Add(MessageFile& file) {
    m_items.insert(m_items.begin(), std::make_unique<NotationHolderItem>(file));
}

void NotationHolder::PrepareToDelete(MessageFile& file) {
    m_items.insert(m_items.begin(), std::make_unique<NotationHolderItem>(file, true));
}

void NotationHolder::DeleteMessageFiles() {
    for (auto& item : m_items)
        if (item->DeleteFlag() && item->HasFile()) item->DeleteFile();
}

MessageFlags NotationHolder::TransferNotation(MessageFile& file, std::uint64_t id,
                                              std::uint32_t index,
                                              const PersistentMessageLocationData& location,
                                              bool groupLeader) {
    Notation notation(id, location);
    try {
        if ((location.flags & MessageFlag::leaf) || groupLeader) {
            for (auto& item : m_items) {
                const int old = item->FindDravinID(id);
                if (old < 0) continue;
                if (item->Moved())
                    notation.Transfer(
                        ReadRecordAt(item->TemporaryCopy(), static_cast<std::uint32_t>(old)));
                break;
            }
        } else {
            notation.SetRelevant(true);
        }
        file.GetNotationFile().Write(notation, index);
    } catch (...) {
        try {
            ContentLog::MakeEntry(CaughtText("NotationHolder::TransferNotation"));
        } catch (...) {
        }
    }
    return notation.Flags();
}

void NotationHolder::TransferRemaining(
    const FileLocation& resultFile,
    const std::function<void(std::uint64_t, MessageFileOwner&)>& removed) {
    try {
        std::string lines;
        for (auto& item : m_items)
            for (const NotationHolderItem::Entry& entry : item->Entries()) {
                if (entry.mark & NotationHolderItem::takenOver) continue;
                if (removed && item->HasFile()) removed(entry.id, item->File().Owner());
                if (entry.mark & NotationHolderItem::listAsIrrelevant)
                    lines += (entry.mark & NotationHolderItem::userNotify ? "-" : "!") +
                             std::to_string(entry.id) + "\r\n";
            }
        if (lines.empty()) return;
        FileWritingPath path(resultFile, FileWritingPath::OpenExistingFileOrNewFile{});
        struct stat status {};
        if (::fstat(path.Descriptor(), &status) != 0) path.ThrowError(resultFile, errno);
        std::size_t done = 0;
        while (done < lines.size()) {
            const ssize_t put = ::pwrite(path.Descriptor(), lines.data() + done,
                                         lines.size() - done, status.st_size + done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) path.ThrowError(resultFile, put < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(put);
        }
        path.Close();
    } catch (...) {
        try {
            ContentLog::MakeEntry(CaughtText("NotationHolder::TransferRemaining"));
        } catch (...) {
        }
    }
}

NotationHolder::~NotationHolder() {
    if (m_committed) {
        try {
            DeleteMessageFiles();
        } catch (...) {
            try {
                ContentLog::MakeEntry("NotationHolder destructor failed to delete a content file");
            } catch (...) {
            }
        }
    }
    for (auto& item : m_items) {
        if (!item->Moved()) continue;
        try {
            // A content file that went keeps nothing to put back.
            if (m_committed || !item->HasFile())
                ForceNonexistence(item->TemporaryCopy());
            else
                StoreOf(item->File()).RestoreFromTemporary(item->CountBefore());
        } catch (...) {
            try {
                ContentLog::MakeEntry(
                    "NotationHolder destructor failed to restore notation after no-commit '" +
                    ContentLog::PathText(item->HasFile() ? item->File().Location()
                                                         : item->TemporaryCopy()) +
                    "'");
            } catch (...) {
            }
        }
    }
}
