// File sets and the names of collected files.
#include "agent/reports/archive/ArchiveNames.h"

#include "agent/reports/archive/ArchiveFolders.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileNameErrors.h"

#include <string>
#include <string_view>

namespace {

constexpr std::size_t maxSetNameLength = 100;
constexpr std::size_t maxFileNameLength = 255;

bool NamedInList(const FileName& name, const STDFileList& list) {
    for (std::uint32_t i = 0; i < list.Count(); ++i) {
        if (list[i].Name() == name) return true;
    }
    return false;
}

} // namespace

ArchiveSettingsList::ArchiveSettingsList() {
    FillSettingArray(U8("_ZELClient_ArchiveManager_FileSet-"), items_);
}

const SettingItem& ArchiveSettingsList::GetSettingItem(std::uint32_t index) const {
    if (index >= items_.size()) throw BadArchiveIndex();
    return items_[index];
}

FileName ConditionFileSetName(const UStringRef<UTF8>& text) {
    const std::string name = UTF8ToStd(text);
    if (name.empty() || name.size() > maxSetNameLength || name.front() == '_' ||
        name.find_first_of("/\\:*?\"><") != std::string::npos ||
        name.find("..") != std::string::npos) {
        return FileName();
    }
    return FileName(text);
}

bool IsValidChar(std::uint8_t byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' || byte == '-';
}

bool IsNamePartOfFileset(const FileName& name, const FileName& set) {
    const std::string prefix = UTF8ToStd(set.NameURef()) + "_";
    if (!name.HasPrefix(StdToUTF8Ref(prefix), false)) return false;
    const std::string rest = UTF8ToStd(name.NameURef()).substr(prefix.size());
    if (rest.empty()) throw IllegalFileName();
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (digits == 0 || digits == rest.size() || rest[digits] != '_') return false;
    if (digits + 1 == rest.size()) throw IllegalFileName();
    return true;
}

FileName PrettyGoodName(const FileName& set, const FileName& fileName, const STDFileList& previous,
                        const STDFileList& current) {
    std::string reduced;
    for (const char byte : UTF8ToStd(fileName.NameURef())) {
        if (IsValidChar(static_cast<std::uint8_t>(byte))) reduced += byte;
    }
    const std::string setName = UTF8ToStd(set.NameURef());
    for (std::uint64_t n = 0;; ++n) {
        const std::string candidate = setName + "_" + std::to_string(n) + "_" + reduced;
        if (candidate.size() > maxFileNameLength) throw IllegalFileNameLength();
        FileName name(StdToUTF8Ref(candidate));
        if (ArchivedReservedName(name.NameURef()) || name == fileName ||
            NamedInList(name, previous) || NamedInList(name, current)) {
            continue;
        }
        return name;
    }
}
