// The process-wide list of banned prefetch plug-ins, guarded by a mutex: the prefetch code adds
// to it while evaluations read it.
#include "agent/actions/PluginBlackList.h"

#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"

#include <unistd.h>

#include <cctype>

#include <mutex>
#include <string>
#include <vector>

namespace {

// The name of the digest the list records.
constexpr char kDefaultNonSecurityHashName[] = "sha256";

struct BannedPlugin {
    std::string name;
    std::string hash; // empty when the file could not be hashed
};

struct BlackList {
    std::mutex mutex;
    std::vector<BannedPlugin> plugins;
};

BlackList& TheBlackList() {
    static BlackList list;
    return list;
}

std::string DigestOf(const FileLocation& location) {
    try {
        return OpenSSLCryptoInspectorContext().HashFile(location, HashAlgorithm::sha256);
    } catch (...) {
        return {};
    }
}

} // namespace

bool AddToBlackList(const FileLocation& location, const UStringRef<UTF8>& name) {
    BannedPlugin plugin{
        std::string(reinterpret_cast<const char*>(name.begin()), name.SizeInUnits()),
        DigestOf(location)};
    const bool known = !plugin.hash.empty();
    BlackList& list = TheBlackList();
    const std::lock_guard<std::mutex> guard(list.mutex);
    list.plugins.push_back(std::move(plugin));
    return known;
}

bool BlackListed(std::string_view program) {
    BlackList& list = TheBlackList();
    {
        const std::lock_guard<std::mutex> guard(list.mutex);
        if (list.plugins.empty()) return false;
    }
    // A name without a folder is the file of the working folder.
    std::string path(program);
    if (!path.empty() && path[0] != '/') {
        char folder[4096];
        if (::getcwd(folder, sizeof folder) != nullptr) path = std::string(folder) + "/" + path;
    }
    std::string digest;
    try {
        digest = DigestOf(FileLocation(StdToUTF8Ref(path)));
    } catch (...) {
    }
    const auto equalIgnoringCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(a[k])) !=
                std::tolower(static_cast<unsigned char>(b[k])))
                return false;
        return true;
    };
    const std::lock_guard<std::mutex> guard(list.mutex);
    for (const BannedPlugin& plugin : list.plugins)
        if (equalIgnoringCase(plugin.name, program) || equalIgnoringCase(plugin.hash, digest))
            return true;
    return false;
}

void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) {
    plugins.clear();
    BlackList& list = TheBlackList();
    const std::lock_guard<std::mutex> guard(list.mutex);
    for (const BannedPlugin& plugin : list.plugins) {
        std::string text = plugin.name;
        if (!plugin.hash.empty())
            text += std::string(" ") + kDefaultNonSecurityHashName + ": " + plugin.hash;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        plugins.emplace_back(UStringRef<UTF8>(bytes, bytes + text.size()));
    }
}

void ClearBlackListForTesting() {
    BlackList& list = TheBlackList();
    const std::lock_guard<std::mutex> guard(list.mutex);
    list.plugins.clear();
}
