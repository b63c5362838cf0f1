// inspector_version: the relevance "version", a version text with the dotted version parsed from
// it (UnixPlatform::inspector_version holds both and the comparisons). This header adds the
// type's name and the functions behind its properties and casts.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/version/UnixInspectorVersion.h"

#include <cstddef>
#include <cstdint>

class inspector_version : public UnixPlatform::inspector_version {
public:
    static constexpr const char* inspectorTypeName = "version";

    using UnixPlatform::inspector_version::inspector_version;
    inspector_version() = default;
    explicit inspector_version(const UnixPlatform::inspector_version& representation)
        : UnixPlatform::inspector_version(representation) {}
};

// A version from a relevance string: the named property "version" and the cast from "string".
inspector_version version_of(const inspector_string& text);
inspector_version AsVersion(const inspector_string& text);
// The cast from "version" to itself.
inspector_version VersionAsVersion(const inspector_version& version);
// The text up to its first NUL, read as local 8-bit text, as a relevance string.
inspector_string AsString(const inspector_version& version);

// The revisions: part 1 to 4, 0 for a part not given. A version whose text is not a dotted
// version throws VersionComponentsNotInspectable.
integer major_rev_of(const inspector_version& version);
integer minor_rev_of(const inspector_version& version);
integer patch_rev_of(const inspector_version& version);
integer build_rev_of(const inspector_version& version);
// The version with four parts (see UnixPlatform::inspector_version::Padded).
inspector_version pad_of(const inspector_version& version);

// Adds the string form, as a relevance string.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const inspector_version& version);

// The aggregate's form for versions must be seen wherever the bundle's aggregate may be made.
#include "relevance/types/version/VersionUniqueValues.h"
