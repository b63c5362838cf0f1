// The relevance "module" (the modules the evaluating program lists in its library context, each
// answering with the program's own version information) and "bios", which never has a value here.
#include "relevance/inspectors/system/ModuleInspectors.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/resources/ResourceProperty.h"
#include "relevance/engine/contexts/InspectorLibraryContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/types/version/InspectorVersion.h"

#include <cstdint>
#include <string>

namespace {

class bios {
public:
    static constexpr const char* inspectorTypeName = "bios";
};

const InspectorLibraryContext& LibraryContext() {
    const auto* context =
        dynamic_cast<const InspectorLibraryContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

} // namespace

inspector_library Module(const inspector_string& name) {
    const InspectorLibraryContext& context = LibraryContext();
    if (context.FindByName == nullptr) throw InspectorLibraryContextError();
    const std::string bytes = UTF8Bytes(name);
    const InspectorLibraryInfo* info =
        context.FindByName(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<std::uint32_t>(bytes.size()));
    if (info == nullptr) throw NoSuchObject();
    return inspector_library{info};
}

namespace {

class inspector_library_iterator {
public:
    inspector_library First() {
        number_ = 0;
        return Next();
    }
    inspector_library Next() {
        const InspectorLibraryContext& context = LibraryContext();
        if (context.FindByNumber == nullptr) throw InspectorLibraryContextError();
        const InspectorLibraryInfo* info = context.FindByNumber(number_++);
        if (info == nullptr) throw NoSuchObject();
        return inspector_library{info};
    }

private:
    std::uint32_t number_ = 0;
};

} // namespace

inspector_string VersionString(const inspector_string& key, Of, const inspector_library&) {
    const std::string bytes = UTF8Bytes(key);
    try {
        return UTF8String(UTF8ToStd(GetResourceProperty(StdToUTF8Ref(bytes))));
    } catch (const ResourceError&) {
        throw NoSuchObject();
    }
}

namespace {

inspector_string GetName(Of, const inspector_library& module) {
    return VersionString(UTF8String("ModuleName"), Of{}, module);
}

inspector_version Version(Of, const inspector_library& module) {
    return AsVersion(VersionString(UTF8String("ProductVersion"), Of{}, module));
}

bios Bios_of_world() {
    throw NoSuchObject();
}

inspector_string Date_of(Of, const bios&) {
    throw NoSuchObject();
}

inspector_string Version_of(Of, const bios&) {
    throw NoSuchObject();
}

inspector_string AsString(const bios&) {
    throw NoSuchObject();
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<inspector_library, FingerprintingChoice::notFingerprinted> moduleType;
const Prop moduleByName("module", "modules", &Module, pure);
const Prop versionString("version string", "version strings", &VersionString, pure);
const Prop moduleName("name", "names", &GetName, pure);
const Prop moduleVersion("version", "versions", &Version, pure);
const IteratedPropertyOfWorld<inspector_library_iterator, inspector_library>
    modules("module", "modules", &inspector_library_iterator::First,
            &inspector_library_iterator::Next, pure);
const Type<bios, FingerprintingChoice::notFingerprinted> biosType;
const Prop biosOfWorld("bios", "bioses", &Bios_of_world);
const Prop biosDate("date", "dates", &Date_of);
const Prop biosVersion("version", "versions", &Version_of);
const Cast<bios, inspector_string> biosAsString("string", &AsString, pure);

} // namespace
