// This build's version information. The version number is the project's, handed in by the build
// as ZEL_BUILD_VERSION.
#include "foundation/io/resources/VersionStringResource.h"

#ifndef ZEL_BUILD_VERSION
#error "ZEL_BUILD_VERSION must name the build's dotted version number"
#endif

namespace {

constexpr char kProgramName[] = "ZELClient";

} // namespace

const VersionStringResource::Map VersionStringResource::versionMap =
    VersionStringResource::create_map();

VersionStringResource::Map VersionStringResource::create_map() {
    const auto text = [](const char* value) {
        return CopiedUString<UTF8>(EncodingCast<UStringRef<UTF8>>(value));
    };
    const std::pair<const char*, const char*> rows[] = {
        {"Version", ZEL_BUILD_VERSION},
        {"Comments", ""},
        {"CompanyName", "ZELClient developers"},
        {"FileDescription", "Tarnel ZELClient Application"},
        {"FileVersion", ZEL_BUILD_VERSION},
        {"InternalName", kProgramName},
        {"LegalCopyright", "Copyright (C) ZELClient developers"},
        {"LegalTrademarks", ""},
        {"OriginalFilename", kProgramName},
        {"PrivateBuild", ""},
        {"ProductName", kProgramName},
        {"ProductVersion", ZEL_BUILD_VERSION},
        {"SpecialBuild", ""},
        {"BuildTarget", ""},
        {"ModuleName", "HostApplication"},
        {"HostApplication", kProgramName},
    };
    Map map;
    for (const auto& [name, value] : rows)
        map.emplace(text(name), text(value));
    return map;
}
