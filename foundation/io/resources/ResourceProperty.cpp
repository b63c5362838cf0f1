// Property lookup in the version table built at static initialisation.
#include "foundation/io/resources/ResourceProperty.h"

#include "foundation/io/resources/VersionStringResource.h"

UStringRef<UTF8> GetResourceProperty(const UStringRef<UTF8>& name) {
    const auto found = VersionStringResource::versionMap.find(CopiedUString<UTF8>(name));
    if (found == VersionStringResource::versionMap.end()) throw ResourceError();
    return found->second.Ref();
}
