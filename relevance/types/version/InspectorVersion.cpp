// The relevance-level functions of versions: construction from strings, the string form, the
// revisions, padding and the fingerprint.
#include "relevance/types/version/InspectorVersion.h"

#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/version/VersionComponentsNotInspectable.h"

namespace {

integer Revision(const inspector_version& version, std::uint32_t part) {
    if (!version.Valid()) throw VersionComponentsNotInspectable();
    return integer(version.Win().Part(part));
}

} // namespace

inspector_version version_of(const inspector_string& text) {
    return inspector_version(text);
}

inspector_version AsVersion(const inspector_string& text) {
    return inspector_version(text);
}

inspector_version VersionAsVersion(const inspector_version& version) {
    return version;
}

// The qualification is needed: an unqualified call would choose this overload again and recurse
// without end.
inspector_string AsString(const inspector_version& version) {
    return UnixPlatform::AsString(version);
}

integer major_rev_of(const inspector_version& version) {
    return Revision(version, 1);
}

integer minor_rev_of(const inspector_version& version) {
    return Revision(version, 2);
}

integer patch_rev_of(const inspector_version& version) {
    return Revision(version, 3);
}

integer build_rev_of(const inspector_version& version) {
    return Revision(version, 4);
}

// Padded returns the base type, so the result is wrapped again through the explicit constructor.
inspector_version pad_of(const inspector_version& version) {
    return inspector_version(version.Padded());
}

// Bytes after the first NUL do not count, since AsString stops there.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const inspector_version& version) {
    return fingerprinter << AsString(version);
}
