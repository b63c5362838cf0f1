// A folder's names kept current. The folder is opened once; its names are read from that
// descriptor after the watch is set on it, so that no change falls between the reading and the
// watch. A reported change is only a hint of which names to look up again, relative to the same
// descriptor, when a question's pattern might match them: the names a question reads always hold
// what the folder holds, in whatever order the changes came.
// Each question checks first that the path still leads to the folder read (not one put in its
// place), as a directory loop would find it.
#include "foundation/io/fileio/FolderListing.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/UnixFolderChanges.h"
#include "foundation/io/fileio/UnixWildcardMatch.h"
#include "foundation/io/filelocation/UnixFileNameText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

struct CloseFolderStream {
    void operator()(DIR* stream) const noexcept { ::closedir(stream); }
};

std::string_view Bytes(const UStringRef<UTF8>& text) {
    return std::string_view(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// Every name that matches `pattern` begins with the pattern's bytes before its first wildcard.
std::string_view Prefix(const UStringRef<UTF8>& pattern) {
    const std::string_view text = Bytes(pattern);
    return text.substr(0, text.find_first_of("*?"));
}

// The changed names kept unsettled at most.
constexpr std::size_t cDoubtfulBound = 1024;

} // namespace

FolderListing::FolderListing(FileLocation folder) : folder_(std::move(folder)) {}

FolderListing::~FolderListing() {
    Drop();
}

bool FolderListing::AnyMatch(const UStringRef<UTF8>& pattern) {
    // In a locale whose code page is not UTF-8 the loop converts names, and may fail on one.
    if (folder_.IsBinary() || !UnixPlatform::FileNamesAreUTF8() || !Current()) return Scan(pattern);
    if (!Settle(Prefix(pattern)) && !Read()) return Scan(pattern);
    return Listed(pattern) && Scan(pattern);
}

bool FolderListing::Scan(const UStringRef<UTF8>& pattern) const {
    const FileLoop loop(folder_, pattern, false);
    return loop.Unfinished();
}

bool FolderListing::Listed(const UStringRef<UTF8>& pattern) const {
    const std::string_view prefix = Prefix(pattern);
    for (auto name = names_.lower_bound(std::string(prefix));
         name != names_.end() && std::string_view(*name).starts_with(prefix); ++name)
        if (UnixPlatform::Match(StdToUTF8Ref(*name), pattern)) return true;
    return false;
}

bool FolderListing::Current() {
    if (path_.empty()) {
        const auto path = folder_.LibPath();
        path_ = reinterpret_cast<const char*>(path.begin());
    }
    struct stat now;
    if (::stat(path_.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) {
        Drop();
        return false;
    }
    if (changes_ && now.st_dev == device_ && now.st_ino == inode_ && TakeChanges()) return true;
    return Read();
}

bool FolderListing::TakeChanges() {
    changed_.clear();
    if (!changes_->TakeChangedNames(changed_)) return false;
    // A name changed several times is looked up once, when a question needs it: the look tells
    // how it stands then.
    for (std::string& name : changed_)
        doubtful_.insert(std::move(name));
    // Names no question needs pile up in a folder that fills with them: past a bound they are
    // all looked up, so that what is kept stays the size of the folder.
    return doubtful_.size() <= cDoubtfulBound || Settle(std::string_view());
}

bool FolderListing::Settle(std::string_view prefix) {
    for (auto name = doubtful_.lower_bound(std::string(prefix));
         name != doubtful_.end() && std::string_view(*name).starts_with(prefix);) {
        if (!Recheck(*name)) return false;
        name = doubtful_.erase(name);
    }
    return true;
}

bool FolderListing::Recheck(const std::string& name) {
    struct stat entry;
    if (::fstatat(descriptor_, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        names_.insert(name);
        return true;
    }
    if (errno != ENOENT) return false;
    names_.erase(name);
    return true;
}

bool FolderListing::Read() {
    Drop();
    descriptor_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ == -1) return false;
    struct stat folder;
    if (::fstat(descriptor_, &folder) != 0) {
        Drop();
        return false;
    }
    changes_ = std::make_unique<UnixPlatform::FolderChanges>(descriptor_);
    if (!changes_->Watching() || !ReadNames()) {
        Drop();
        return false;
    }
    device_ = folder.st_dev;
    inode_ = folder.st_ino;
    ++readings_;
    return true;
}

bool FolderListing::ReadNames() {
    const int copy = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (copy == -1) return false;
    const std::unique_ptr<DIR, CloseFolderStream> stream(::fdopendir(copy));
    if (!stream) {
        ::close(copy);
        return false;
    }
    errno = 0;
    while (const struct dirent* entry = ::readdir(stream.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names_.insert(entry->d_name);
        errno = 0;
    }
    return errno == 0;
}

void FolderListing::Drop() noexcept {
    changes_.reset();
    if (descriptor_ != -1) ::close(descriptor_);
    descriptor_ = -1;
    names_.clear();
    doubtful_.clear();
}
