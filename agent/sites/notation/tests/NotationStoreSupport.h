// A site database, content files and a recording restore target for tests of the notation store.
#pragma once

#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/notation/NotationStore.h"
#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"

#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/TemporaryFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace NotationStoreTesting {

struct QuietSite : QuietMessageFileOwner {
    void MarkChanged() override { ++changed; }
    int changed = 0;
};

// Records what restoring asks of the message index and the merge reader.
struct RecordingTarget : NotationRestoreTarget {
    void RestoreAdvice(MessageFile&, std::uint32_t index, const PersistentMessageLocationData& data,
                       const InspectionFingerprint& print, std::uint64_t id, bool notAction,
                       bool clearAnalyzed) override {
        calls.push_back("advice " + std::to_string(index) + " id " + std::to_string(id) +
                        " flags " + std::to_string(data.flags) + " range " +
                        std::to_string(data.rangeBegin) + "-" + std::to_string(data.rangeEnd) +
                        " parent " + std::to_string(data.parentDistance) +
                        (notAction ? " notAction" : "") + (clearAnalyzed ? " clearAnalyzed" : "") +
                        (print.path == 0 && print.sum == 1 && print.bits == 1 && print.check == 1
                             ? ""
                             : " odd fingerprint"));
    }
    bool FileChanged(MessageFile&) override { return changed; }
    void RereadThroughMerge(MessageFile&, bool fromScratch) override {
        calls.push_back(fromScratch ? "reread from scratch" : "reread with holder");
    }
    std::vector<std::string> calls;
    bool changed = false;
};

// The store reaches the index only through the restore target.
struct NoAdvice final : AdviceList {
    std::uint32_t Count() const override { return 0; }
    MessageLocation& operator[](std::uint32_t) override { throw AdviceListBadIndex(); }
    bool IsLeafOrGroupLeader(const MessageLocation&, std::uint32_t) override { return false; }
    void Problematic(MessageFile&, bool) override {}
    void FlushDirty(const MessageFileOwner&) override {}
};

inline void CreateNotationTable(sqlite3* db) {
    SQLite::exec(db, "CREATE TABLE IF NOT EXISTS NOTATION_FILE ( Site_Name TEXT, File_Id INTEGER, "
                     "Sequence_Number INTEGER, NotationBuffer BLOB, "
                     "UNIQUE(Site_Name,File_Id,Sequence_Number) )");
}

// The store installed over a database in a temporary folder, with `files` content files whose
// ids are 1, 2, ...
struct StoreFixture {
    explicit StoreFixture(const std::string& folderPath, std::size_t files,
                          NotationRestoreTarget* target)
        : folder(folderPath) {
        StoredNotationFile::Install(
            [this](MessageFile& file) {
                const std::string stem = folder + "/notes" + std::to_string(file.Id());
                return NotationStoreContext{
                    [this] { return static_cast<sqlite3*>(db); }, "site",
                    FileLocation(EncodingCast<UStringRef<UTF8>>((stem + ".dat").c_str())),
                    FileLocation(EncodingCast<UStringRef<UTF8>>((stem + ".tmp").c_str()))};
            },
            target);
        OpenDatabase();
        for (std::size_t i = 0; i < files; ++i) {
            const std::string path = folder + "/content" + std::to_string(i + 1);
            content.push_back(std::make_unique<MessageFile>(
                site, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()))));
            content.back()->SetId(static_cast<std::uint32_t>(i + 1));
        }
    }
    ~StoreFixture() {
        content.clear();
        StoredNotationFile::Uninstall();
    }
    void OpenDatabase() {
        db = SQLite::open_db((folder + "/site.db").c_str());
        CreateNotationTable(db);
    }
    StoredNotationFile& Store(std::size_t i) {
        return static_cast<StoredNotationFile&>(content[i]->GetNotationFile());
    }
    std::string WorkingCopy(std::size_t i) const {
        return folder + "/notes" + std::to_string(i + 1) + ".dat";
    }
    // The site's save: every file's rows in one transaction, then the working copies go.
    void Save() {
        SQLite::exec(db, "BEGIN");
        for (auto& file : content)
            file->GetNotationFile().WriteNotations(file->Id(), true);
        SQLite::exec(db, "COMMIT");
        for (auto& file : content)
            file->SiteDataContainsNotations();
    }

    std::string folder;
    SQLite::AutoDatabase db;
    QuietSite site;
    std::vector<std::unique_ptr<MessageFile>> content;
};

} // namespace NotationStoreTesting
