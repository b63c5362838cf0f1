// The plug-in registry: registration by lower-cased path and the lookup that walks up the path.
#include "agent/webserver/core/HTTPPlugInRegistry.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLEncodedData.h"

#include <algorithm>
#include <cctype>

namespace {

std::string LowerAscii(std::string text) {
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

void HTTPPlugInRegistry::Register(std::unique_ptr<HTTPPlugIn> plugIn) {
    // The map gets plain pointers while `plugIn` still owns the object; moving the unique_ptr
    // afterwards does not move the plug-in, so they stay valid.
    for (const CopiedUString<UTF8>& path : plugIn->Paths())
        m_paths[LowerAscii(UTF8ToStd(path.Ref()))] = plugIn.get();
    m_plugIns.push_back(std::move(plugIn));
}

void HTTPPlugInRegistry::Register(HTTPPlugIn* plugIn) {
    Register(std::unique_ptr<HTTPPlugIn>(plugIn));
}

void HTTPPlugInRegistry::RegisterDefault(HTTPPlugIn* plugIn) {
    Register(plugIn);
    m_default = plugIn;
}

HTTPPlugIn* HTTPPlugInRegistry::Lookup(const URLPath& path) const {
    const URLEncodedData relative(path.RelativePart().UText());
    // Lower-cased like the registered keys, so the match ignores ASCII case.
    std::string key = LowerAscii(UTF8ToStd(relative.DecodedUText().Ref()));
    for (;;) {
        const auto found = m_paths.find(key);
        if (found != m_paths.end()) return found->second;
        const std::size_t slash = key.rfind('/');
        if (slash == std::string::npos) return m_default;
        // Cuts at a slash, so only whole path segments match: "a/b/c" tries "a/b/c", "a/b" and
        // "a", then the default, while "ab" never finds "a".
        key.erase(slash);
    }
}

std::vector<CopiedUString<UTF8>> HTTPPlugInRegistry::GetPaths() const {
    std::vector<CopiedUString<UTF8>> paths;
    for (const auto& entry : m_paths)
        paths.emplace_back(StdToUTF8Ref(entry.first));
    return paths;
}
