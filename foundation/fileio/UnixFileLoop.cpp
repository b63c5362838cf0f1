// The platform directory loop: scandir with the locale's collation, the pattern filter, and the
// status of each entry read as the loop reaches it.
#include "foundation/fileio/UnixFileLoop.h"

#include "foundation/fileio/FileLocationChild.h"
#include "foundation/fileio/UnixWildcardMatch.h"
#include "foundation/transcoding/UnixLocal8Bit.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>

namespace UnixPlatform {

namespace {

// Drops "." and ".."; other names beginning with a dot stay.
int NotDotOrDotDot(const struct dirent* entry) {
    return std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
}

// Owns the list that scandir allocates: every entry and the array.
class ScannedEntries {
public:
    explicit ScannedEntries(const char* path)
        : count_(::scandir(path, &list_, NotDotOrDotDot, ::alphasort)) {}
    ~ScannedEntries() {
        for (int i = 0; i < count_; ++i)
            std::free(list_[i]);
        std::free(list_);
    }
    ScannedEntries(const ScannedEntries&) = delete;
    ScannedEntries& operator=(const ScannedEntries&) = delete;

    // -1 when the folder could not be listed.
    int Count() const noexcept { return count_; }
    const char* Name(int index) const noexcept { return list_[index]->d_name; }

private:
    struct dirent** list_ = nullptr;
    int count_;
};

AutoUString<UTF8> NameAsUTF8(const std::string& raw) {
    return ToUTF8(UStringRef<Local8Bit>(raw.data(), raw.data() + raw.size()));
}

} // namespace

void FileLoop::Start(const FileLocation& folder, bool allowDanglingLinks,
                     const UStringRef<UTF8>& pattern) {
    allowDanglingLinks_ = allowDanglingLinks;
    folder_ = folder;
    Scan(pattern);
}

void FileLoop::Scan(const UStringRef<UTF8>& pattern) {
    names_.clear();
    index_ = 0;
    {
        const ScannedEntries entries(folder_.LibPath().begin());
        for (int i = 0; i < entries.Count(); ++i) {
            std::string name = entries.Name(i);
            if (pattern.IsEmpty() || Match(NameAsUTF8(name).Ref(), pattern))
                names_.push_back(std::move(name));
        }
    }
    if (Unfinished()) SetCurrentItem();
}

void FileLoop::SetCurrentItem() {
    const FileLocation location = ChildLocation(folder_, NameAsUTF8(names_[index_]).Ref());
    item_.HandleGetError(item_.Lookup(location), allowDanglingLinks_);
}

FileLoop& FileLoop::operator++() {
    if (!Unfinished()) return *this;
    if (++index_ < names_.size()) {
        SetCurrentItem();
    } else {
        names_.clear();
        index_ = 0;
    }
    return *this;
}

const FileItem& FileLoop::Current() const {
    if (!Unfinished()) throw InvalidIteratorPosition();
    return item_;
}

} // namespace UnixPlatform
