// The pkginfo line functions, the PATCHLIST split and the record reader.
#include "relevance/inspectors/svr4/PackageLines.h"

#include <algorithm>
#include <climits>
#include <cstring>

std::optional<std::string> GetValue(std::string_view line, std::string_view key) {
    if (!line.starts_with(key)) return std::nullopt;
    return std::string(line.substr(key.size()));
}

std::string_view StripTrailingWhite(std::string_view line) {
    const std::size_t end = line.find_last_not_of(" \r\n");
    return end == std::string_view::npos ? line.substr(0, 0) : line.substr(0, end + 1);
}

std::string_view SkipLeadingWhite(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(' ');
    return begin == std::string_view::npos ? text.substr(text.size()) : text.substr(begin);
}

bool PatchIdLess(std::string_view a, std::string_view b) {
    // char_traits<char> compares as unsigned char, as strcmp does
    return a.compare(b) < 0;
}

std::optional<std::vector<std::string_view>> SplitPatchList(std::string_view value) {
    std::string_view rest = SkipLeadingWhite(value);
    if (rest.empty()) return std::nullopt;
    const std::size_t count =
        1 + static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ' '));
    std::vector<std::string_view> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t blank = std::min(rest.find(' '), rest.size());
        ids.push_back(rest.substr(0, blank));
        rest.remove_prefix(blank < rest.size() ? blank + 1 : blank);
    }
    return ids;
}

void LineBuffer::MakeRoomFor(std::uint64_t fileSize, std::size_t slack) {
    // fgets keeps one byte for the terminator: a buffer only as large as a file of one line
    // without a line feed would leave its last byte for the next read, as a line of its own
    if (fileSize < bytes.size()) return;
    bytes.assign(static_cast<std::size_t>(fileSize) + 1 + slack, '\0');
}

std::optional<std::string_view> LineBuffer::ReadLine(FILE* file) {
    // fgets needs room for one byte and the terminator to move on
    if (bytes.size() < 2) return std::nullopt;
    const int capacity = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    if (std::fgets(bytes.data(), capacity, file) == nullptr) return std::nullopt;
    return std::string_view(bytes.data(), std::strlen(bytes.data()));
}

namespace {

// The record field that a line with `key` sets, in the order the keys are tried.
struct KeyedField {
    std::string_view key;
    std::optional<std::string> pkginfoItem::*field;
};

constexpr KeyedField keyedFields[] = {
    {"NAME=", &pkginfoItem::name},         {"ARCH=", &pkginfoItem::arch},
    {"VERSION=", &pkginfoItem::version},   {"VENDOR=", &pkginfoItem::vendor},
    {"CATEGORY=", &pkginfoItem::category},
};

constexpr std::string_view patchListKey = "PATCHLIST=";

// The ids of a PATCHLIST value, copied into `ids`, in ascending order; none as SplitPatchList.
std::optional<std::vector<std::string_view>> StorePatchList(std::string_view value,
                                                            PatchIdStore& ids) {
    std::optional<std::vector<std::string_view>> list = SplitPatchList(value);
    if (!list) return std::nullopt;
    for (std::string_view& id : *list)
        id = ids.emplace_back(id);
    std::sort(list->begin(), list->end(), PatchIdLess);
    return list;
}

// Sets the record's field of the line's key; false when the line has none of the five keys.
bool SetKeyedValue(pkginfoItem& record, std::string_view line) {
    for (const KeyedField& keyed : keyedFields) {
        if (std::optional<std::string> value = GetValue(line, keyed.key)) {
            record.*keyed.field = std::move(value);
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<pkginfoItem> ReadPkginfo(FILE* file, LineBuffer& buffer, std::string instance,
                                         PatchIdStore& ids) {
    auto record = std::make_unique<pkginfoItem>();
    record->instance = std::move(instance);
    while (std::optional<std::string_view> read = buffer.ReadLine(file)) {
        const std::string_view line = StripTrailingWhite(*read);
        if (SetKeyedValue(*record, line) || !line.starts_with(patchListKey)) continue;
        if (auto list = StorePatchList(line.substr(patchListKey.size()), ids))
            record->patchList = std::move(list);
    }
    if (!record->HasAnyValue()) return nullptr;
    return record;
}
