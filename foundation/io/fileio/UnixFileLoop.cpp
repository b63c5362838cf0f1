// The platform directory loop: scandir with the locale's collation, the pattern filter, and the
// status of each entry read as the loop reaches it.
#include "foundation/io/fileio/UnixFileLoop.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/fileio/UnixWildcardMatch.h"
#include "foundation/io/filelocation/UnixFileNameText.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace UnixPlatform {

namespace {

// Drops "." and ".."; other names beginning with a dot stay.
int NotDotOrDotDot(const struct dirent* entry) {
    return std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
}

// Owns the list that scandir allocates: every entry and the array. Lists the open folder
// `folder` itself.
class ScannedEntries {
public:
    // scandirat allocates the list and returns its length, or -1 on failure, when the loops over
    // Count run zero times.
    explicit ScannedEntries(int folder)
        : count_(::scandirat(folder, ".", &list_, NotDotOrDotDot, ::alphasort)) {}
    ~ScannedEntries() {
        for (int i = 0; i < count_; ++i)
            std::free(list_[i]);
        std::free(list_);
    }
    // A copy would free the same entries twice.
    ScannedEntries(const ScannedEntries&) = delete;
    ScannedEntries& operator=(const ScannedEntries&) = delete;

    // -1 when the folder could not be listed.
    int Count() const noexcept { return count_; }
    const char* Name(int index) const noexcept { return list_[index]->d_name; }

private:
    // Must stay declared before count_: members are initialized in this order, and the scan that
    // initializes count_ stores its list here. The other way round, the null initializer would
    // wipe out the pointer.
    struct dirent** list_ = nullptr;
    int count_;
};

// The view points into `raw`, which must outlive it and stay unchanged.
UStringRef<Local8Bit> LocalView(const std::string& raw) {
    return UStringRef<Local8Bit>(raw.data(), raw.data() + raw.size());
}

UStringRef<Binary8Bit> BinaryView(const std::string& raw) {
    const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(raw.data());
    return UStringRef<Binary8Bit>(bytes, bytes + raw.size());
}

// The name as UTF-8 text, or nothing when it is not text in the names' encoding
// (UnixFileNameText.h).
std::optional<AutoUString<UTF8>> TextName(const std::string& raw) {
    return FileNameText(LocalView(raw));
}

} // namespace

std::optional<std::string> LoopNameText(const std::string& name) {
    const std::optional<AutoUString<UTF8>> text = TextName(name);
    if (!text) return std::nullopt;
    // Copies the bytes into a string of its own, since the converted text ends with this call.
    return std::string(reinterpret_cast<const char*>(text->Ref().begin()),
                       text->Ref().SizeInUnits());
}

void FileLoop::Start(const FileLocation& folder, bool allowDanglingLinks,
                     const UStringRef<UTF8>& pattern) {
    // The settings are stored before Scan, because Scan already looks up the first kept entry and
    // applies them.
    allowDanglingLinks_ = allowDanglingLinks;
    folder_ = folder;
    inspectorMode_ = false;
    Scan(pattern);
}

void FileLoop::Start(const FileLocation& folder, const UStringRef<UTF8>& pattern, bool checkNames,
                     bool allowBinaryNames, bool allowDanglingLinks) {
    allowDanglingLinks_ = allowDanglingLinks;
    folder_ = folder;
    inspectorMode_ = true;
    checkNames_ = checkNames || folder.IsBinary();
    allowBinaryNames_ = allowBinaryNames || folder.IsBinary();
    Scan(pattern);
}

// A loop left before its last entry still holds its folder open.
FileLoop::~FileLoop() {
    CloseFolder();
}

void FileLoop::CloseFolder() noexcept {
    if (folderDescriptor_ != -1) ::close(folderDescriptor_);
    // Back to -1, so that a second call, from a new scan or the destructor, does not close a
    // number that may by then belong to another file.
    folderDescriptor_ = -1;
}

void FileLoop::Scan(const UStringRef<UTF8>& pattern) {
    // The old listing goes first, so that the early return below leaves a loop without entries.
    names_.clear();
    index_ = 0;
    CloseFolder();
    listed_ = false;
    {
        folderDescriptor_ = UnixPlatform::OpenFollowedFolder(folder_.LibPath().begin());
        if (folderDescriptor_ == -1) {
            if (errno == ENAMETOOLONG) ThrowFileError(folder_, errno);
            return;
        }
        // Set before the listing, so it tells that the folder was opened, not that it had entries.
        listed_ = true;
        const ScannedEntries entries(folderDescriptor_);
        for (int i = 0; i < entries.Count(); ++i) {
            std::string name = entries.Name(i);
            if (Keeps(name, pattern)) names_.push_back(std::move(name));
        }
    }
    // With nothing kept the descriptor has no more use. Otherwise it stays open, as SetCurrentItem
    // and CurrentFolder need it.
    if (!Unfinished()) CloseFolder();
    if (Unfinished()) SetCurrentItem();
}

bool FileLoop::Keeps(const std::string& name, const UStringRef<UTF8>& pattern) const {
    // Also keeps names that are not text, leaving it to ChildOf to refuse them or make binary
    // locations.
    if (pattern.IsEmpty()) return true;
    const ConstData patternBytes(pattern.begin(), pattern.begin() + pattern.SizeInUnits());
    // Below a binary location the raw bytes are matched against the pattern's UTF-8 bytes, without
    // conversion.
    if (folder_.IsBinary()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
        return Match(ConstData(bytes, bytes + name.size()), patternBytes);
    }
    if (!inspectorMode_) return Match(FileNameToUTF8(LocalView(name)).Ref(), pattern);
    const std::optional<AutoUString<UTF8>> text = TextName(name);
    // With a pattern, a name that is not text is dropped here and so never reaches ChildOf.
    return text && Match(text->Ref(), pattern);
}

FileLocation FileLoop::ChildOf(const std::string& name) const {
    if (checkNames_ || inspectorMode_) {
        const std::optional<AutoUString<UTF8>> text = TextName(name);
        if (text) return folder_.Child(text->Ref());
        // A binary location needs both flags: allowBinaryNames_ without checkNames_ still throws.
        if (!checkNames_ || !allowBinaryNames_) throw FileIOError(0);
        return FileLocation::CreateBinaryLocation(folder_, BinaryView(name));
    }
    return folder_.Child(FileNameToUTF8(LocalView(name)).Ref());
}

void FileLoop::SetCurrentItem() {
    const std::string& name = names_[index_];
    const FileLocation location = ChildOf(name);
    // The lookup runs first, as an argument, so HandleGetError judges the state it has just
    // recorded. A dangling link passes only when allowed, and an error number of 0 throws nothing.
    item_.HandleGetError(item_.Lookup(location, folderDescriptor_, name.c_str()),
                         allowDanglingLinks_);
}

FileLoop& FileLoop::operator++() {
    if (!Unfinished()) return *this;
    // The index moves before the lookup, so after a throw the next ++ goes on to the following
    // entry. With three names, the step from index 2 gives 3 and ends the loop.
    if (++index_ < names_.size()) {
        SetCurrentItem();
    } else {
        // An empty list with index 0 makes Unfinished false, so further steps do nothing and the
        // accessors throw.
        names_.clear();
        index_ = 0;
        CloseFolder();
    }
    return *this;
}

const FileItem& FileLoop::Current() const {
    if (!Unfinished()) throw InvalidIteratorPosition();
    return item_;
}

const std::string& FileLoop::CurrentRawName() const {
    if (!Unfinished()) throw InvalidIteratorPosition();
    return names_[index_];
}

int FileLoop::CurrentFolder() const {
    if (!Unfinished()) throw InvalidIteratorPosition();
    // The loop keeps ownership: the caller must not close the descriptor, and it is closed by the
    // step past the last entry, a new start or the destructor.
    return folderDescriptor_;
}

} // namespace UnixPlatform
