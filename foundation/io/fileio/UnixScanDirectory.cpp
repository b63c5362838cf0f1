// The directory scan: readdir into malloc'd copies, then a sort of the pointers.
#include "foundation/io/fileio/UnixScanDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace UnixPlatform {

namespace {

constexpr std::size_t longestName = 512;

// The entries kept so far, freed unless handed over.
class EntryList {
public:
    EntryList() = default;
    ~EntryList() {
        for (std::size_t i = 0; i < count_; ++i)
            std::free(entries_[i]);
        std::free(entries_);
    }
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;

    // Appends a copy of `entry`, keeping a slot free for the closing null; false when memory
    // runs out.
    bool Add(const struct dirent& entry) {
        auto* grown = static_cast<struct dirent**>(
            std::realloc(entries_, (count_ + 2) * sizeof(struct dirent*)));
        if (!grown) return false;
        entries_ = grown;
        auto* copy = static_cast<struct dirent*>(std::calloc(1, sizeof(struct dirent)));
        if (!copy) return false;
        // The system's record may be shorter than the structure: the fixed fields and the name.
        std::memcpy(copy, &entry, offsetof(struct dirent, d_name) + std::strlen(entry.d_name) + 1);
        entries_[count_++] = copy;
        entries_[count_] = nullptr;
        return true;
    }

    void Sort(int (*compare)(const struct dirent**, const struct dirent**)) {
        std::sort(entries_, entries_ + count_, [compare](struct dirent* a, struct dirent* b) {
            return compare(const_cast<const struct dirent**>(&a),
                           const_cast<const struct dirent**>(&b)) < 0;
        });
    }

    // Gives the array away; the list is empty afterwards.
    struct dirent** Release(int& count) {
        if (!entries_)
            entries_ = static_cast<struct dirent**>(std::calloc(1, sizeof(struct dirent*)));
        struct dirent** entries = entries_;
        count = static_cast<int>(count_);
        entries_ = nullptr;
        count_ = 0;
        return entries;
    }

private:
    struct dirent** entries_ = nullptr;
    std::size_t count_ = 0;
};

// Closes the folder when the scan ends.
class OpenFolder {
public:
    explicit OpenFolder(const char* path) : folder_(::opendir(path)) {}
    ~OpenFolder() {
        if (folder_) ::closedir(folder_);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    DIR* Get() const noexcept { return folder_; }

private:
    DIR* folder_;
};

} // namespace

int scandir(const char* path, struct dirent*** list, int (*select)(const struct dirent*),
            int (*compare)(const struct dirent**, const struct dirent**)) {
    const OpenFolder folder(path);
    if (!folder.Get()) return -1;
    EntryList entries;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(folder.Get());
        if (!entry) {
            if (errno != 0) return -1;
            break;
        }
        if (std::strlen(entry->d_name) > longestName) continue;
        if (select && !select(entry)) continue;
        if (!entries.Add(*entry)) {
            errno = ENOMEM;
            return -1;
        }
    }
    if (compare) entries.Sort(compare);
    int count = 0;
    *list = entries.Release(count);
    if (!*list) {
        errno = ENOMEM;
        return -1;
    }
    return count;
}

int alphasort(const struct dirent** a, const struct dirent** b) {
    return std::strcoll((*a)->d_name, (*b)->d_name);
}

} // namespace UnixPlatform
