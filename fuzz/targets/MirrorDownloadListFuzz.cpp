// Fuzz target: arbitrary bytes as an action script, walked for its downloads in syntax-only mode,
// with stronger or weaker hashes preferred and unknown commands fatal or skipped. The walk either
// raises an ActionSyntaxError or fills a complete list whose answer is whether it has entries;
// every entry has a URL, and every name it keeps is one the checks allow.
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/prefetch/MirrorDownloadActionParser.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool AllowedName(const std::string& name) {
    if (name.empty()) return true;
    if (name.front() == '.') return false;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

void Walk(std::string_view script, bool preferStronger, const UnknownCommandBehavior& behaviour) {
    MirrorDownloadActionParser parser;
    DownloadList list;
    WinVersion version;
    try {
        const bool any = parser.BuildMirrorDownloadList(script, list, version, behaviour,
                                                        preferStronger, "site-a");
        Fuzz::Require(list.complete);
        Fuzz::Require(any == (list.GetCount() != 0));
    } catch (const ActionSyntaxError&) {
        Fuzz::Require(!list.complete);
    }
    for (std::uint32_t i = 0; i < list.GetCount(); ++i) {
        const DownloadFileInfo& item = list.GetDownloadFileInfo(i);
        Fuzz::Require(!item.url.UText().IsEmpty());
        Fuzz::Require(AllowedName(item.name));
        Fuzz::Require(item.hashAlgorithm.empty() == item.hashValue.empty());
        Fuzz::Require(!item.byOrdinal || item.ordinal != 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    Walk(script, false, UnknownCommandBehavior::ThrowOnUnknownCommands());
    Walk(script, true, UnknownCommandBehavior::IgnoreUnknownCommands());
    return 0;
}
