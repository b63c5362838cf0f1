// FolderListing: the entry names of one folder, read once and then kept current from the changes
// the system reports (UnixFolderChanges.h), for code that asks the same folder again and again
// whether a name pattern has a match while the folder fills. A question costs the changes since
// the last one, not a reading of the whole folder; its answer is the one a directory loop over
// the folder with that pattern gives (FileLoop.h), whoever changed the folder in between.
//
//     FolderListing listing(jobFolder);
//     for (const Item& item : items)
//         if (!listing.AnyMatch(item.Pattern())) Fetch(item);
//
// Where the listing cannot be sure of its names (the system refuses the watch, the watch lost
// track, names are not UTF-8 in the process locale) the question goes to a directory loop.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace UnixPlatform {
class FolderChanges;
}

class FolderListing {
public:
    // Reads nothing yet: the first question reads the folder.
    explicit FolderListing(FileLocation folder);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Whether `FileLoop(folder, pattern, false)` has an entry at this moment, with that loop's
    // answer and errors (a missing folder has no entries; the first matching entry in the loop's
    // order is looked up, and a dangling link there is a FileNotFoundError). A match is confirmed
    // by such a loop, so that the answer and its errors are the loop's own.
    bool AnyMatch(const UStringRef<UTF8>& pattern);

    // How many times the folder was read whole (tests see that the listing is kept, not re-read).
    std::uint64_t Readings() const noexcept { return readings_; }

private:
    // Brings the names up to date; false when they cannot be trusted now.
    bool Current();
    bool TakeChanges();
    bool Read();
    bool ReadNames();
    // Looks the entry up again: in the names when it is there, out when it is gone.
    bool Recheck(const std::string& name);
    // Looks up again the changed names that begin with `prefix`; false when one cannot be.
    bool Settle(std::string_view prefix);
    void Drop() noexcept;
    // Whether a name of the listing matches `pattern`.
    bool Listed(const UStringRef<UTF8>& pattern) const;
    bool Scan(const UStringRef<UTF8>& pattern) const;

    FileLocation folder_;
    std::string path_;
    int descriptor_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unique_ptr<UnixPlatform::FolderChanges> changes_;
    std::set<std::string> names_;
    // Names reported changed and not looked up since: a question looks up only those that
    // might match its pattern, the others wait for a question that needs them.
    std::set<std::string> doubtful_;
    std::vector<std::string> changed_;
    std::uint64_t readings_ = 0;
};
