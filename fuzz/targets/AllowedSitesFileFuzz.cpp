// Fuzz target: arbitrary bytes as the allowed-sites file "AllowedSites.json" in the storage folder
// of a context whose executable folder holds none. The restricted-site value is made as the
// inspectors make it: it either exists, and then answers for a few sites consistently with its
// list, or it has no value; it never fails otherwise. The bytes parsed directly give the same
// list.
#include "agent/inspectors/sites/AllowedSite.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "fuzz/targets/FuzzSupport.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

namespace {

using Fuzz::Require;

struct Fixture {
    Fixture() : scratch("allowedsites-fuzz", "AllowedSites.json") {
        folder = FileLocation(StdToUTF8Ref(scratch.path));
        // The executable "location" is a name inside the folder that is never created.
        executable = folder.Child(U8("ZELClient-none")).Child(U8("ZELClient"));
    }
    Fuzz::ScratchFolder scratch;
    FileLocation folder;
    FileLocation executable;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

const FileLocation& Executable() {
    return TheFixture().executable;
}
const FileLocation& Storage() {
    return TheFixture().folder;
}

class StorageOnly : public InspectorContext, public InspectorStorageContext {
public:
    StorageOnly() {
        GetExecutableLocation = &Executable;
        GetStorageLocation = &Storage;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& fixture = TheFixture();
    fixture.scratch.Write(data, size);
    const StorageOnly context;
    const InspectorContextMaintainer maintainer(&context);

    std::optional<restricted_site> value;
    try {
        value.emplace();
    } catch (const NoSuchObject&) {
    }
    std::optional<std::set<URL>> parsed;
    try {
        parsed = ParseAllowedSites(ConstData(data, data + size));
    } catch (const DebuggableException&) {
    }
    // A list that parses is refused only for a URL beyond ASCII.
    if (value) Require(parsed.has_value());
    if (!value) return 0;

    Require(value->Enabled());
    const bool all = parsed->count(URL(U8("ALL"))) != 0;
    for (const URL& url :
         {URL(U8("http://relay-a:52311/cgi-bin/actionsite")), URL(U8("ALL")), URL(U8("NONE"))}) {
        const bool listed = parsed->count(url) != 0;
        Require(value->Allows(url, false) == (all || listed));
        Require(value->Allows(url, true) == (!all && listed));
    }
    return 0;
}
