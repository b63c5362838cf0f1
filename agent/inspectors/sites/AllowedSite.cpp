// Reading the allowed-sites file and the allowance rule of one site. The start-up reads the same
// file through ReadAllowedSites; the inspectors find it beside the running program, else in the
// storage folder, and read it anew for every value.
#include "agent/inspectors/sites/AllowedSite.h"

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <utility>

const UStringRef<UTF8> cAllowedSitesFileName = U8("AllowedSites.json");

namespace {

// A list of site URLs fits in far less; a larger file is refused before it is parsed.
constexpr std::uint64_t cMaximumAllowedSitesFileSize = 1024 * 1024;

const URL& AllWord() {
    static const URL all(U8("ALL"));
    return all;
}

const InspectorStorageContext& StorageContext() {
    const auto* context =
        dynamic_cast<const InspectorStorageContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

const FileLocation&
ContextLocation(InspectorStorageContext::LocationFunction InspectorStorageContext::*member) {
    const InspectorStorageContext& context = StorageContext();
    if (context.*member == nullptr) throw InspectorStorageContextError();
    return (context.*member)();
}

UnixPlatform::UnixFileInfo StatusOf(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info;
}

bool NothingAt(const FileLocation& location) {
    return StatusOf(location).State() == UnixPlatform::UnixFileInfo::noStatus;
}

// The file beside the executable, else the one in the storage folder, whether or not it exists.
FileLocation AllowedSitesFile() {
    FileLocation folder = ContextLocation(&InspectorStorageContext::GetExecutableLocation);
    if (!folder.IsEmpty() && S_ISREG(StatusOf(folder).Mode())) folder = folder.Parent();
    const FileLocation beside = folder.Child(cAllowedSitesFileName);
    if (!NothingAt(beside)) return beside;
    return ContextLocation(&InspectorStorageContext::GetStorageLocation)
        .Child(cAllowedSitesFileName);
}

// A site URL is ASCII text; the list is refused when one is not.
void RequireAsciiUrls(const std::set<URL>& sites) {
    for (const URL& url : sites) {
        const UStringRef<UTF8> text = url.UText();
        if (std::any_of(text.begin(), text.end(), [](std::uint8_t byte) { return byte >= 0x80; }))
            throw URLNonAscii();
    }
}

} // namespace

std::set<URL> AllowedSitesOf(const SharingPtr<JSONValue>& tree) {
    const JSONObject& object = JSONValueGet::Get<JSONObject>(tree);
    std::set<URL> sites;
    const auto member = object.find(U8("AllowedSites"));
    if (member != object.end()) {
        for (const SharingPtr<JSONValue>& element : JSONValueGet::Get<JSONArray>(member->second)) {
            const UStringRef<UTF8> text = JSONValueGet::Get<JSONString>(element).Text();
            if (std::find(text.begin(), text.end(), 0) != text.end()) throw NulInAllowedSite();
            sites.insert(URL(text));
        }
    }
    if (sites.empty()) sites.insert(URL(U8("NONE")));
    return sites;
}

std::set<URL> ReadAllowedSites(const FileLocation& file) {
    UnixPlatform::UnixFileInfo info;
    info.Set(file);
    if (info.Size() > cMaximumAllowedSitesFileSize) throw AllowedSitesFileTooLarge();
    return AllowedSitesOf(ParseJSONToTree(file));
}

std::set<URL> ParseAllowedSites(ConstData bytes) {
    return AllowedSitesOf(ParseJSONToTree(UStringRef<UTF8>(bytes.begin(), bytes.end())));
}

restricted_site::restricted_site() {
    const FileLocation file = AllowedSitesFile();
    if (NothingAt(file)) return;
    std::set<URL> read;
    try {
        read = ReadAllowedSites(file);
        RequireAsciiUrls(read);
    } catch (const DebuggableException&) {
        throw NoSuchObject();
    }
    *this = restricted_site(std::move(read));
}

restricted_site::restricted_site(std::set<URL> list)
    : sites(std::move(list)), allowAll(sites.count(AllWord()) != 0) {}

bool restricted_site::Allows(const URL& url, bool isCustom) const {
    if (sites.empty()) return true;
    if (allowAll) return !isCustom;
    return sites.count(url) != 0;
}

bool AllowedSite(const UStringRef<UTF8>& locator, bool custom) {
    return restricted_site().Allows(URL(locator), custom);
}
