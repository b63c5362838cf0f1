// Fuzz target: arbitrary bytes taken as a package's "pkginfo" file, read into a record through a
// line buffer with exact room for the file (as a parameter lookup reads it) and again through a
// buffer far smaller than its lines, and taken whole as the value of a PATCHLIST line. Checks
// that values and ids hold no byte that ends a line, that a record's patch list is sorted and
// stored in the id store, and that the PATCHLIST split gives back exactly what it cut: its ids
// joined by one blank are the value after its leading blanks.
#include "relevance/inspectors/svr4/PackageLines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// A read-only stream over the bytes (none for an empty text, which has no lines to read).
struct MemoryStream {
    explicit MemoryStream(std::string& text)
        : file(text.empty() ? nullptr : fmemopen(text.data(), text.size(), "r")) {}
    ~MemoryStream() {
        if (file != nullptr) std::fclose(file);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    FILE* file;
};

bool EndsInWhite(std::string_view text) {
    return !text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n');
}

bool IsStored(const PatchIdStore& ids, std::string_view id) {
    return std::any_of(ids.begin(), ids.end(),
                       [&](const std::string& text) { return text.data() == id.data(); });
}

void CheckRecord(const pkginfoItem& record, const PatchIdStore& ids) {
    for (const auto* value :
         {&record.name, &record.arch, &record.version, &record.vendor, &record.category}) {
        if (!*value) continue;
        Check((*value)->find('\n') == std::string::npos);
        Check((*value)->find('\0') == std::string::npos);
        Check(!EndsInWhite(**value));
    }
    if (!record.patchList) return;
    const auto& list = *record.patchList;
    Check(!list.empty());
    Check(std::is_sorted(list.begin(), list.end(), PatchIdLess));
    for (std::string_view id : list) {
        Check(id.find_first_of(" \n") == std::string_view::npos);
        Check(IsStored(ids, id));
    }
}

void ReadWhole(std::string& text) {
    MemoryStream stream(text);
    if (stream.file == nullptr) return;
    LineBuffer buffer;
    buffer.MakeRoomFor(text.size(), 0);
    PatchIdStore ids;
    const auto record = ReadPkginfo(stream.file, buffer, "SUNWfuzz", ids);
    if (record)
        CheckRecord(*record, ids);
    else
        Check(ids.empty());
}

// Lines longer than the buffer come in pieces, none longer than the buffer holds.
void ReadInPieces(std::string& text, std::size_t capacity) {
    MemoryStream stream(text);
    if (stream.file == nullptr) return;
    LineBuffer buffer;
    buffer.bytes.assign(capacity, '\0');
    std::size_t total = 0;
    while (const std::optional<std::string_view> line = buffer.ReadLine(stream.file)) {
        Check(line->size() < capacity);
        total += line->size();
    }
    Check(total <= text.size());
}

void Split(std::string_view value) {
    const std::string_view rest = SkipLeadingWhite(value);
    const auto ids = SplitPatchList(value);
    Check(ids.has_value() == !rest.empty());
    if (!ids) return;
    Check(ids->size() == 1 + static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ' ')));
    std::string joined;
    for (std::size_t i = 0; i < ids->size(); ++i) {
        const std::string_view id = (*ids)[i];
        Check(id.find(' ') == std::string_view::npos);
        Check(id.data() >= rest.data() && id.data() + id.size() <= rest.data() + rest.size());
        if (i > 0) joined += ' ';
        joined += id;
    }
    Check(joined == rest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ReadWhole(text);
    ReadInPieces(text, 2 + (size == 0 ? 0 : data[0] % 32));
    Split(text);
    return 0;
}
