// Application-usage statistics files: reading, merging, writing and the folder-wide conversions.
// A file is read whole into memory (at most maxStatFileSize bytes) and decoded from there, so a
// file changing between two reads can make a load come up short but never overrun an image.
#include "agent/main/ProcessStatFiles.h"

#include "agent/main/ProcessTableBuild.h"
#include "agent/main/ProcessTableIndex.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/text/textops/TextComparison.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint64_t headerSize = 8;
constexpr std::uint64_t recordSize = 88;
constexpr std::uint64_t version4RecordSize = 80;
constexpr std::uint64_t version3FileSize = 40;
constexpr std::uint32_t currentVersion = 5;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

std::uint64_t Get64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Get32(p)) << 32 | Get32(p + 4);
}

std::int64_t GetSigned64(const std::uint8_t* p) {
    return static_cast<std::int64_t>(Get64(p));
}

void Put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Put64(Bytes& out, std::uint64_t value) {
    Put32(out, static_cast<std::uint32_t>(value >> 32));
    Put32(out, static_cast<std::uint32_t>(value));
}

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

UStringRef<UTF8> Ref(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

// The statistics file of `identity`; the empty location when there can be none.
FileLocation StatFile(const FileLocation& folder, const UStringRef<UTF8>& identity,
                      const char* suffix = ".stat") {
    if (folder.IsEmpty() || identity.IsEmpty() || BadName(identity)) return {};
    return folder.Child(Ref(Text(identity) + suffix));
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ != -1) ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }
    // Closes now; false when closing failed (a write may not have reached the file).
    bool Close() {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return ::close(descriptor) == 0;
    }

private:
    int descriptor_;
};

// The whole file; nothing when it does not exist.
std::optional<Bytes> ReadStatFile(const FileLocation& file) {
    const auto path = file.LibPath();
    const Descriptor in(::open(path.begin(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.get() == -1) {
        if (errno == ENOENT) return std::nullopt;
        ThrowFileError(FileErrorMapping::Path, file, errno);
    }
    struct stat status {};
    if (::fstat(in.get(), &status) != 0) ThrowFileError(FileErrorMapping::Reader, file, errno);
    if (!S_ISREG(status.st_mode)) throw InvalidStatFile();
    if (static_cast<std::uint64_t>(status.st_size) > maxStatFileSize) throw InvalidStatFile();
    Bytes content(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(in.get(), content.data() + filled, content.size() - filled);
        if (got == -1 && errno == EINTR) continue;
        if (got == -1) ThrowFileError(FileErrorMapping::Reader, file, errno);
        if (got == 0) break; // the file shrank meanwhile
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    return content;
}

struct Header {
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    std::uint64_t size = 0;
};

// The format of a file's content, by the rules of CountEntriesInFile.
Header ReadHeader(const Bytes& content) {
    Header header;
    header.size = content.size();
    if (header.size == version3FileSize) return {3, 1, header.size};
    if (header.size == recordSize) return {4, 1, header.size};
    if (header.size < headerSize + recordSize) throw InvalidStatFile();
    header.version = Get32(content.data());
    if (header.version == 5) {
        header.count = Get32(content.data() + 4);
    } else if (header.version == 4) {
        const std::uint64_t count = header.size / version4RecordSize;
        if (count > std::numeric_limits<std::uint32_t>::max()) throw RequiredValueWouldOverflow();
        header.count = static_cast<std::uint32_t>(count);
    } else {
        throw InvalidStatFile();
    }
    return header;
}

std::optional<Header> ReadFileHeader(const FileLocation& folder, const UStringRef<UTF8>& identity) {
    const FileLocation file = StatFile(folder, identity);
    if (file.IsEmpty()) return std::nullopt;
    const std::optional<Bytes> content = ReadStatFile(file);
    if (!content) return std::nullopt;
    return ReadHeader(*content);
}

// Decodes the first `bytes` bytes of a stored record (88 for version 5, 80 for version 4, 32 for
// version 3) into `record`; the path reference is left alone.
void DecodeRecord(const std::uint8_t* p, std::uint64_t bytes, ProcessEntryImage& record) {
    record.runCount = Get32(p);
    record.reserved = Get32(p + 4);
    record.firstSeen = GetSigned64(p + 8);
    record.lastStart = GetSigned64(p + 16);
    record.lastSeen = GetSigned64(p + 24);
    if (bytes < version4RecordSize) return;
    record.totalRunTime = GetSigned64(p + 32);
    record.size = Get64(p + 40);
    std::memcpy(record.version, p + 48, sizeof record.version);
}

void EncodeRecord(Bytes& out, const ProcessEntryImage& record) {
    Put32(out, record.runCount);
    Put32(out, 0);
    Put64(out, static_cast<std::uint64_t>(record.firstSeen));
    Put64(out, static_cast<std::uint64_t>(record.lastStart));
    Put64(out, static_cast<std::uint64_t>(record.lastSeen));
    Put64(out, static_cast<std::uint64_t>(record.totalRunTime));
    Put64(out, record.size);
    out.insert(out.end(), std::begin(record.version), std::end(record.version));
    Put32(out, 0); // the path slot
    Put32(out, 0);
}

// The version text of a record without its trailing zero bytes.
UStringRef<UTF8> VersionText(const ProcessEntryImage& record) {
    const std::uint8_t* end = record.version + sizeof record.version;
    while (end != record.version && end[-1] == 0)
        --end;
    return UStringRef<UTF8>(record.version, end);
}

void SetVersionText(ProcessEntryImage& record, const UStringRef<UTF8>& version) {
    std::memset(record.version, 0, sizeof record.version);
    std::memcpy(record.version, version.begin(),
                std::min<std::size_t>(version.SizeInUnits(), sizeof record.version));
}

// Calls `found` with the identity of every file matching "*.stat" in the folder.
void ForEachStatFile(const FileLocation& folder,
                     const std::function<void(const UStringRef<UTF8>&)>& found) {
    if (folder.IsEmpty()) return;
    std::vector<std::string> identities;
    {
        const auto path = folder.LibPath();
        DIR* directory = ::opendir(path.begin());
        if (directory == nullptr) return;
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            const std::size_t dot = name.rfind('.');
            if (dot == std::string::npos || name.compare(dot, std::string::npos, ".stat") != 0)
                continue;
            identities.push_back(name.substr(0, dot));
        }
        ::closedir(directory);
    }
    for (const std::string& identity : identities)
        found(Ref(identity));
}

void DeleteQuietly(const FileLocation& file) {
    if (file.IsEmpty()) return;
    try {
        const auto path = file.LibPath();
        ::unlink(path.begin());
    } catch (...) {
        // A file that cannot be named cannot be deleted either; nothing more to do.
    }
}

bool WriteAll(int descriptor, const Bytes& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (put == -1 && errno == EINTR) continue;
        if (put <= 0) return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

bool WriteFileReplacing(const FileLocation& folder, const UStringRef<UTF8>& identity,
                        const Bytes& bytes) {
    const FileLocation file = StatFile(folder, identity);
    const FileLocation temporary = StatFile(folder, identity, ".stattmp");
    if (file.IsEmpty()) return false;
    const auto folderPath = folder.LibPath();
    if (::mkdir(folderPath.begin(), 0777) != 0 && errno != EEXIST) return false;
    const auto temporaryPath = temporary.LibPath();
    const auto filePath = file.LibPath();
    // A leftover of an interrupted write (or anything planted at the name) goes first, so that
    // the new file is created afresh and never written through a link.
    ::unlink(temporaryPath.begin());
    Descriptor out(
        ::open(temporaryPath.begin(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (out.get() == -1) return false;
    if (!WriteAll(out.get(), bytes) || !out.Close() ||
        ::rename(temporaryPath.begin(), filePath.begin()) != 0) {
        ::unlink(temporaryPath.begin());
        return false;
    }
    return true;
}

std::uint64_t recordsExamined = 0;

bool EqualPaths(const AutoUString<UTF8>* stored, const UStringRef<UTF8>& path) {
    return stored != nullptr && EqualIgnoringCase(stored->Ref(), path);
}

// The hash of what makes a record stand for an entry: its size, its version text and its path
// (empty without path tracking), the texts ignoring case.
std::uint64_t RecordHash(std::uint64_t size, const UStringRef<UTF8>& version,
                         const UStringRef<UTF8>& path) {
    return ExecutableHash(size, ByteView(version), ByteView(path));
}

// An executable as the folding of path data tells records apart: its size and its 32 version
// bytes.
struct ExecutableKey {
    std::uint64_t size;
    std::array<std::uint8_t, 32> version;
    bool operator==(const ExecutableKey&) const = default;
};
static_assert(sizeof(ExecutableKey) == 40, "no padding: the key hashes as its bytes");

// Keyed: a user chooses the sizes of its executables.
struct ExecutableKeyHash {
    std::size_t operator()(const ExecutableKey& key) const noexcept {
        return KeyedHash(std::string_view(reinterpret_cast<const char*>(&key), sizeof key));
    }
};

} // namespace

OwnedStatImage::OwnedStatImage(std::uint32_t capacity)
    : capacity_(capacity),
      memory_(new std::uint64_t[(ProcessStatImage::Bytes(capacity) + 7) / 8]()) {}

OwnedStatImage::~OwnedStatImage() {
    FreeProcessStatImagePaths(Image(), capacity_);
}

void FreeProcessStatImagePaths(ProcessStatImage& image, std::uint32_t records) {
    ProcessEntryImage* record = image.Records();
    for (std::uint32_t i = 0; i < records; ++i) {
        delete record[i].path;
        record[i].path = nullptr;
    }
}

bool BadName(const UStringRef<UTF8>& text) {
    const std::string name = Text(text);
    return name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos;
}

std::uint32_t CountEntriesInFile(const FileLocation& folder, const UStringRef<UTF8>& identity,
                                 std::uint32_t& version) {
    const std::optional<Header> header = ReadFileHeader(folder, identity);
    if (!header) return 0;
    version = header->version;
    return header->count;
}

std::uint32_t CountLoadableEntriesInFile(const FileLocation& folder,
                                         const UStringRef<UTF8>& identity, std::uint32_t& version) {
    const std::optional<Header> header = ReadFileHeader(folder, identity);
    if (!header) return 0;
    version = header->version;
    if (header->version == 3) return 1;
    if (header->version != 5 || headerSize + recordSize * header->count > header->size) return 0;
    return header->count;
}

void LoadFileEntries(const FileLocation& folder, const UStringRef<UTF8>& identity,
                     ProcessStatImage& image, std::uint32_t& count) {
    const FileLocation file = StatFile(folder, identity);
    const std::optional<Bytes> content = file.IsEmpty() ? std::nullopt : ReadStatFile(file);
    const std::uint64_t size = content ? content->size() : 0;
    ProcessEntryImage* records = image.Records();
    if (size < headerSize + recordSize * count) {
        if (count != 1 || size != version3FileSize) {
            count = 0;
            return;
        }
        image.version = Get32(content->data());
        image.count = Get32(content->data() + 4);
        DecodeRecord(content->data() + headerSize, 32, records[0]);
        return;
    }
    const std::uint8_t* p = content->data();
    image.version = Get32(p);
    image.count = Get32(p + 4);
    p += headerSize;
    for (std::uint32_t i = 0; i < count; ++i, p += recordSize) {
        DecodeRecord(p, recordSize, records[i]);
        records[i].path = nullptr;
    }
    const std::uint8_t* end = content->data() + size;
    if (p == end) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const UStringRef<UTF8> path = GetProcessPath(p, end);
        if (!path.IsEmpty()) records[i].path = new AutoUString<UTF8>(MakeUString(path));
    }
}

UStringRef<UTF8> GetProcessPath(const std::uint8_t*& cursor, const std::uint8_t* end) {
    if (end - cursor < 4) throw InvalidStatFile();
    const std::uint32_t length = Get32(cursor);
    if (static_cast<std::uint64_t>(end - cursor - 4) < length) throw InvalidStatFile();
    const UStringRef<UTF8> path(cursor + 4, cursor + 4 + length);
    cursor += 4 + length;
    return path;
}

bool WriteStatistics(const FileLocation& folder, const UStringRef<UTF8>& identity,
                     const ProcessStatImage& image, bool pathTracking) {
    // A file without records would not read back as a statistics file.
    if (IsQueryToolProcessTableBuild() || image.count == 0) return false;
    try {
        Bytes bytes;
        bytes.reserve(ProcessStatImage::Bytes(image.count));
        Put32(bytes, currentVersion);
        Put32(bytes, image.count);
        const ProcessEntryImage* records = image.Records();
        for (std::uint32_t i = 0; i < image.count; ++i)
            EncodeRecord(bytes, records[i]);
        for (std::uint32_t i = 0; i < image.count; ++i) {
            const AutoUString<UTF8>* path = pathTracking ? records[i].path : nullptr;
            const UStringRef<UTF8> text = path ? path->Ref() : UStringRef<UTF8>();
            Put32(bytes, static_cast<std::uint32_t>(text.SizeInUnits()));
            bytes.insert(bytes.end(), text.begin(), text.end());
        }
        return WriteFileReplacing(folder, identity, bytes);
    } catch (...) {
        return false;
    }
}

ProcessStatMerge::ProcessStatMerge(ProcessStatImage& image, std::uint32_t count, bool pathTracking)
    : image_(image), count_(count), pathTracking_(pathTracking) {
    records_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        Index(i);
}

ProcessEntryImage* ProcessStatMerge::FindProcessEntry(const ProcessEntry& entry) const {
    const UStringRef<UTF8> path = pathTracking_ ? entry.Path() : UStringRef<UTF8>();
    ProcessEntryImage* records = image_.Records();
    ProcessEntryImage* found = nullptr;
    const std::uint64_t hash = RecordHash(entry.size, entry.Version(), path);
    // The look-up walks the hash's bucket.
    recordsExamined += records_.bucket_size(records_.bucket(hash));
    for (auto [at, end] = records_.equal_range(hash); at != end; ++at) {
        ProcessEntryImage& record = records[at->second];
        ++recordsExamined;
        if (record.size != entry.size) continue;
        if (!EqualIgnoringCase(VersionText(record), entry.Version())) continue;
        if (pathTracking_ && !EqualPaths(record.path, entry.Path())) continue;
        if (found == nullptr || &record < found) found = &record;
    }
    return found;
}

void ProcessStatMerge::Index(std::uint32_t index) {
    ProcessEntryImage* records = image_.Records();
    const ProcessEntryImage& record = records[index];
    // With path tracking a record without a path stands for no entry.
    if (pathTracking_ && record.path == nullptr) return;
    const UStringRef<UTF8> path = pathTracking_ ? record.path->Ref() : UStringRef<UTF8>();
    const std::uint64_t hash = RecordHash(record.size, VersionText(record), path);
    recordsExamined += records_.bucket_size(records_.bucket(hash));
    for (auto [at, end] = records_.equal_range(hash); at != end; ++at) {
        const ProcessEntryImage& earlier = records[at->second];
        ++recordsExamined;
        if (earlier.size == record.size &&
            EqualIgnoringCase(VersionText(earlier), VersionText(record)) &&
            (!pathTracking_ || EqualPaths(earlier.path, path)))
            return;
    }
    records_.emplace(hash, index);
}

void ProcessStatMerge::MergeOrAddProcessEntry(const ProcessEntry& entry) {
    const ProcessStatistics& statistics = entry.statistics;
    if (statistics.firstSeen == ProcessStatistics::unset) return;
    if (ProcessEntryImage* record = FindProcessEntry(entry)) {
        // The query tools leave a stored record's launches as the agent counted them.
        if (!IsQueryToolProcessTableBuild()) {
            record->runCount += statistics.runCount;
            record->lastStart = statistics.lastStart.Microseconds();
        }
        record->lastSeen = statistics.lastSeen.Microseconds();
        record->totalRunTime =
            WrappingAdd(record->totalRunTime, statistics.totalRunTime.Microseconds());
        return;
    }
    ProcessEntryImage& record = image_.Records()[count_];
    record.runCount = statistics.runCount;
    record.firstSeen = statistics.firstSeen.Microseconds();
    record.lastStart = statistics.lastStart.Microseconds();
    record.lastSeen = statistics.lastSeen.Microseconds();
    record.totalRunTime = statistics.totalRunTime.Microseconds();
    record.size = entry.size;
    SetVersionText(record, entry.Version());
    delete record.path;
    record.path = new AutoUString<UTF8>(MakeUString(entry.Path()));
    Index(count_++);
}

std::uint64_t StatRecordsExamined() {
    return recordsExamined;
}

void TransformStatFiles(const FileLocation& folder) {
    if (IsQueryToolProcessTableBuild()) return;
    ForEachStatFile(folder, [&](const UStringRef<UTF8>& identity) {
        const FileLocation file = StatFile(folder, identity);
        std::optional<Bytes> content;
        Header header;
        try {
            content = ReadStatFile(file);
            if (!content) return;
            header = ReadHeader(*content);
        } catch (...) {
            DeleteQuietly(file);
            return;
        }
        if (header.version == 5) return;
        // Version 3 holds one 32-byte record after its header; version 4 80-byte records.
        const std::uint64_t stored = header.version == 3 ? 32 : version4RecordSize;
        const std::uint64_t count = header.count;
        if (headerSize + stored * count > content->size()) {
            DeleteQuietly(file);
            return;
        }
        OwnedStatImage converted(header.count);
        ProcessStatImage& image = converted.Image();
        image.version = currentVersion;
        image.count = header.count;
        for (std::uint32_t i = 0; i < header.count; ++i)
            DecodeRecord(content->data() + headerSize + stored * i, stored, image.Records()[i]);
        WriteStatistics(folder, identity, image, false);
    });
}

void PurgePathData(const FileLocation& folder) {
    if (IsQueryToolProcessTableBuild()) return;
    ForEachStatFile(folder, [&](const UStringRef<UTF8>& identity) {
        const FileLocation file = StatFile(folder, identity);
        try {
            const std::optional<Bytes> content = ReadStatFile(file);
            if (!content) return;
            const Header header = ReadHeader(*content);
            if (header.version != 5 || headerSize + recordSize * header.count > content->size())
                throw InvalidStatFile();
            OwnedStatImage purged(header.count);
            ProcessStatImage& image = purged.Image();
            ProcessEntryImage* records = image.Records();
            std::uint32_t count = 0;
            // The first record of each executable, by its size and version bytes.
            std::unordered_map<ExecutableKey, std::uint32_t, ExecutableKeyHash> firsts;
            firsts.reserve(header.count);
            for (std::uint32_t i = 0; i < header.count; ++i) {
                ProcessEntryImage record{};
                DecodeRecord(content->data() + headerSize + recordSize * i, recordSize, record);
                record.path = nullptr;
                ExecutableKey key{record.size, {}};
                std::memcpy(key.version.data(), record.version, sizeof record.version);
                // The look-up walks the key's bucket.
                recordsExamined += 1 + firsts.bucket_size(firsts.bucket(key));
                const auto [first, added] = firsts.emplace(key, count);
                if (added) {
                    records[count++] = record;
                    continue;
                }
                ProcessEntryImage* same = &records[first->second];
                same->firstSeen = std::min(same->firstSeen, record.firstSeen);
                same->lastStart = std::max(same->lastStart, record.lastStart);
                same->lastSeen = std::max(same->lastSeen, record.lastSeen);
                same->runCount += record.runCount;
                same->totalRunTime = WrappingAdd(same->totalRunTime, record.totalRunTime);
            }
            image.version = currentVersion;
            image.count = count;
            if (!WriteStatistics(folder, identity, image, false)) DeleteQuietly(file);
        } catch (...) {
            DeleteQuietly(file);
        }
    });
}

void DeleteStatFilesExcept(const FileLocation& folder,
                           const std::function<bool(const UStringRef<UTF8>&)>& keep) {
    if (IsQueryToolProcessTableBuild()) return;
    ForEachStatFile(folder, [&](const UStringRef<UTF8>& identity) {
        if (!keep(identity)) DeleteQuietly(StatFile(folder, identity));
    });
}
