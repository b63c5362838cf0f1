// Reading the mount table byte by byte, classifying entries, finding the file system of a
// location and asking libblkid for a device's UUID.
#include "files/mounts/MountedFilesystems.h"

#include "foundation/io/fileerrors/FileIOError.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// The location is built on first use, so it is ready even for a caller that runs during static
// initialization. The reference is writable because ScopedMountTable replaces the value through
// it.
FileLocation& TableLocation() {
    static FileLocation location(U8("/proc/self/mounts"));
    return location;
}

std::string& LibraryName() {
    static std::string name = "libblkid.so.1";
    return name;
}

// Owns an open descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        // A failed open leaves a negative number here, which must not be passed to close.
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }
    // A copy would close the same descriptor twice, and by then the number might belong to another
    // file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const noexcept { return descriptor_; }

private:
    int descriptor_;
};

// Owns a loaded library.
class LoadedLibrary {
public:
    // A failed load is not reported here but shows as a null Get(). RTLD_NOW resolves the
    // library's undefined functions during loading, so a missing one fails at this point and not
    // in a later call.
    explicit LoadedLibrary(const std::string& name)
        : handle_(::dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL)) {}
    ~LoadedLibrary() {
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    void* Get() const noexcept { return handle_; }

private:
    void* handle_;
};

// A field as the table writes it, its four escapes decoded; any other backslash stays.
std::string Decoded(const std::string& field) {
    std::string decoded;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three characters behind the backslash. In "a\04" the backslash is at
        // index 1 and the size is 4, so 1 + 3 < 4 fails and the text stays as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string code = field.substr(i + 1, 3);
            const char* replacement = code == "040"   ? " "
                                      : code == "011" ? "\t"
                                      : code == "012" ? "\n"
                                      : code == "134" ? "\\"
                                                      : nullptr;
            if (replacement != nullptr) {
                decoded += replacement;
                // Together with the loop's own step this passes all four characters, so a decoded
                // backslash is never read again: "\134040" becomes "\040" and not a blank.
                i += 3;
                continue;
            }
        }
        decoded += field[i];
    }
    return decoded;
}

// The table's lines as entries: four field accumulators and the field index.
class TableParser {
public:
    // Entries go straight into the caller's vector, which must outlive the parser.
    explicit TableParser(std::vector<MountPointEntry>& entries) : entries_(entries) {}

    // The state between bytes lives in the members, so a line may be spread over several reads of
    // the file.
    void Take(char byte) {
        if (byte == '\r' || byte == '\n') {
            EndLine();
            return;
        }
        if (byte == ' ' || byte == '\t') {
            // The index stops at 4, which stands for "past the last field kept". The same bound
            // below keeps later bytes from being written behind the array.
            if (field_ < 4) ++field_;
            return;
        }
        if (field_ < 4) fields_[field_] += byte;
    }

private:
    void EndLine() {
        // Decoding waits until the line is complete, because a decoded blank or line feed would
        // otherwise act as a separator. The LF of a CR LF pair arrives with all fields empty and
        // so adds no entry.
        if (!fields_[0].empty() && !fields_[1].empty())
            entries_.emplace_back(Decoded(fields_[0]), Decoded(fields_[1]), Decoded(fields_[2]),
                                  Decoded(fields_[3]));
        for (std::string& field : fields_)
            field.clear();
        field_ = 0;
    }

    std::vector<MountPointEntry>& entries_;
    std::string fields_[4];
    int field_ = 0;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    // For a text shorter than the prefix, compare uses what there is and finds a difference, so
    // "nf" does not start with "nfs" and no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether a remote entry's mount point is the path or one of its folders.
bool HoldsPath(const std::string& mountPoint, const std::string& path) {
    // The added slash keeps "/mnt/share" from holding "/mnt/shareholder".
    return path == mountPoint || StartsWith(path, mountPoint + "/");
}

bool IsCandidate(const MountPointEntry& entry, const std::string& path) {
    switch (entry.GetType()) {
    case MountPointEntry::fixed:
    case MountPointEntry::unknown:
        return true;
    case MountPointEntry::remote:
        return HoldsPath(entry.MountPoint(), path);
    default:
        return false;
    }
}

} // namespace

// Members are initialized in the order the class declares them, not the order written here. type_
// must stay declared before typeName_, or the type would be determined from a string that has
// already been moved away.
MountPointEntry::MountPointEntry(std::string device, std::string mountPoint, std::string typeName,
                                 std::string options)
    : mountPoint_(std::move(mountPoint)), type_(DetermineMountPointType(typeName)), found_(true),
      device_(std::move(device)), typeName_(std::move(typeName)), options_(std::move(options)) {}

MountPointEntry::MountPointEntry(std::string mountPoint, Type type)
    : mountPoint_(std::move(mountPoint)), type_(type), found_(true) {}

MountPointEntry::Type DetermineMountPointType(const std::string& typeName) {
    if (typeName == "autofs") return MountPointEntry::automounter;
    if (StartsWith(typeName, "nfs")) return MountPointEntry::remote;
    for (const char* name : {"hsfs", "cdfs", "cdrfs", "subfs"})
        if (typeName == name) return MountPointEntry::cdrom;
    for (const char* name : {"pcsf", "fd", "msdos", "usbfs", "usbdevfs"})
        if (typeName == name) return MountPointEntry::removable;
    return MountPointEntry::fixed;
}

void MountedFilesystems(const FileLocation& table, std::vector<MountPointEntry>& entries) {
    // Clearing comes before the open, so a table that cannot be opened leaves the vector empty. If
    // a later read fails, the entries completed until then remain in it.
    entries.clear();
    const FileDescriptor descriptor(::open(table.LibPath().begin(), O_RDONLY | O_CLOEXEC));
    if (descriptor.Get() < 0) throw FileIOError(table, 0);
    TableParser parser(entries);
    char chunk[1024];
    for (;;) {
        const ssize_t count = ::read(descriptor.Get(), chunk, sizeof chunk);
        // A signal may interrupt the read before any byte has arrived; that is no failure, and the
        // read is repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw FileIOError(table, 0);
        if (count == 0) break;
        for (ssize_t i = 0; i < count; ++i)
            parser.Take(chunk[i]);
    }
}

void BuildMountPoints(std::vector<MountPointEntry>& entries) {
    MountedFilesystems(MountTableLocation(), entries);
}

MountPointEntry FindMountPointEntry(const FileLocation& location) {
    const auto path = location.LibPath();
    struct stat status {};
    // The location is looked up before the table, and its device number is what the entries are
    // compared with below.
    if (::stat(path.begin(), &status) != 0) return MountPointEntry();
    std::vector<MountPointEntry> entries;
    BuildMountPoints(entries);
    const std::string pathText = path.begin();
    MountPointEntry found;
    for (const MountPointEntry& entry : entries) {
        // The filter runs before stat, so the mount points of remote entries that cannot hold the
        // path are not touched. A stat on a network mount can block while its server does not
        // answer.
        if (!IsCandidate(entry, pathText)) continue;
        struct stat mounted {};
        // There is no break, so a later match replaces an earlier one. A mount point that cannot
        // be examined is passed over without an error.
        if (::stat(entry.MountPoint().c_str(), &mounted) == 0 && mounted.st_dev == status.st_dev)
            found = entry;
    }
    return found;
}

std::string MountPointEntry::UUID() const {
    // The library is unloaded when this object goes out of scope, so the function pointer found
    // below must not be kept beyond this call.
    const LoadedLibrary library(BlkidLibraryName());
    if (library.Get() == nullptr) throw FailedLoadLibblkid();
    using GetTagValue = char* (*)(void* cache, const char* tag, const char* device);
    ::dlerror();
    const auto getTagValue =
        reinterpret_cast<GetTagValue>(::dlsym(library.Get(), "blkid_get_tag_value"));
    // The dlerror call before the lookup drops any older message, so that a message found here can
    // only come from this dlsym.
    if (getTagValue == nullptr || ::dlerror() != nullptr) throw BlkIdDlsymFailure();
    char* value = getTagValue(nullptr, "UUID", device_.c_str());
    // The text is copied before its memory is freed; null, the answer for an unknown device,
    // becomes an empty string.
    std::string uuid = value != nullptr ? value : "";
    // The library hands the value over to its caller.
    std::free(value);
    return uuid;
}

bool IsUuidOfRootAvailable() {
    const MountPointEntry root = FindMountPointEntry(FileLocation(U8("/")));
    // Without an entry for "/" the second half is skipped, so libblkid is not loaded and its
    // errors cannot arise.
    return root.Found() && !root.UUID().empty();
}

bool IsMtabFileASymLink() {
    return false;
}

const FileLocation& MountTableLocation() {
    return TableLocation();
}

const std::string& BlkidLibraryName() {
    return LibraryName();
}

// The old location is saved by value before the body overwrites it. Nested scopes have to end in
// reverse order, as C++ blocks do, or an outer value would be put back too early.
ScopedMountTable::ScopedMountTable(const FileLocation& table) : previous_(TableLocation()) {
    TableLocation() = table;
}

ScopedMountTable::~ScopedMountTable() {
    TableLocation() = previous_;
}

// The initializer copies the current name first, and only then is the new one moved into its
// place.
ScopedBlkidLibraryName::ScopedBlkidLibraryName(std::string name) : previous_(LibraryName()) {
    LibraryName() = std::move(name);
}

ScopedBlkidLibraryName::~ScopedBlkidLibraryName() {
    LibraryName() = previous_;
}
