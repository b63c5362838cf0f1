// The table from content-file extension to kind, filled from the reserved names on first use.
#include "files/names/ContentFileTypes.h"

#include "files/storage/ReservedNames.h"
#include "foundation/text/textops/TextComparison.h"

#include <array>

namespace {

struct ExtensionEntry {
    UStringRef<UTF8> extension;
    TarnelFileType type;
};

// The entries in lookup order; the kind 0 entry with no extension ends the table and answers
// for every kind that is not listed. Made on first use, after the reserved names are set.
const std::array<ExtensionEntry, 14>& ExtensionTypeMap() {
    static const std::array<ExtensionEntry, 14> map{{
        {cRESERVED_FILE_EXTENSION_SITE_DEFINITION, AdviceFileTypes::Masthead()},
        {cRESERVED_FILE_EXTENSION_ADVICE_POOL, AdviceFileTypes::Pool()},
        {cRESERVED_FILE_EXTENSION_ADVICE_FILE, AdviceFileTypes::Advice()},
        {cRESERVED_EXTENSION, AdviceFileTypes::HTML()},
        {cRESERVED_EXTENSION_LONG, AdviceFileTypes::HTML()},
        {cRESERVED_FILE_EXTENSION_TEXT, AdviceFileTypes::Text()},
        {cRESERVED_FILE_EXTENSION_SITE_LOG_FILE, AdviceFileTypes::Log()},
        {cRESERVED_FILE_EXTENSION_SITE_BACKUP_LOG_FILE, AdviceFileTypes::BackLog()},
        {cRESERVED_FILE_EXTENSION_DLL, AdviceFileTypes::Inspector()},
        {cRESERVED_FILE_EXTENSION_NOTATION, AdviceFileTypes::Notation()},
        {cRESERVED_FILE_EXTENSION_SITE_DATA, AdviceFileTypes::Site()},
        {cRESERVED_FILE_EXTENSION_PREFERENCES, AdviceFileTypes::Preferences()},
        {cRESERVED_FILE_EXTENSION_PROFILE, AdviceFileTypes::Profile()},
        {UStringRef<UTF8>(), TarnelFileType(0)},
    }};
    return map;
}

} // namespace

bool operator==(const TarnelFileType& a, const TarnelFileType& b) noexcept {
    const std::int32_t miscellany = AdviceFileTypes::Miscellany().Kind();
    if (a.kind_ == miscellany || b.kind_ == miscellany) return false;
    return a.kind_ == b.kind_;
}

TarnelFileType AdviceFileTypes::TypeOfExtension(const UStringRef<UTF8>& extension) {
    for (const auto& entry : ExtensionTypeMap()) {
        if (entry.type.Kind() == 0) break;
        if (entry.extension.IsEmpty()) continue;
        if (EqualIgnoringCase<UTF8>(extension, entry.extension)) return entry.type;
    }
    return Miscellany();
}

const UStringRef<UTF8>& AdviceFileTypes::ExtensionOfType(TarnelFileType type) {
    const auto& map = ExtensionTypeMap();
    for (const auto& entry : map) {
        if (entry.type.Kind() == 0) break;
        if (entry.type.Kind() == type.Kind()) return entry.extension;
    }
    return map.back().extension;
}

TarnelFileType ExtensionType(const FileName& name) {
    return AdviceFileTypes::TypeOfExtension(name.ExtensionRef());
}
