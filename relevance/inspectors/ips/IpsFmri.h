// IPS package names (FMRIs) and versions: parsing into parts and the comparisons that order
// packages and answer version relations.
//
// An FMRI is "pkg:" (optional), "//publisher/" (optional), a full name made of a category path
// and a package name separated by "/", and an optional "@version". A version is
// "component,build-branch:timestamp", every part optional. Parsing never throws: it records
// whether the text had an acceptable shape and keeps the parts it recognised. Comparisons throw
// NoSuchObject when a dotted part that has to be read is not a decimal number of 64 bits.
//
// Parts are ConstData views into the object's own text; an absent part has a null begin, a
// present one (possibly empty) does not. Values are therefore copied by parsing the source's
// text again, never by copying views.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>
#include <string>

enum IpsVersionPartStringType {
    componentVersionPart = 0,
    buildVersionPart = 1,
    branchVersionPart = 2
};

namespace ipsdetail {
inline constexpr const char* versionPartTypeNames[] = {"ips component version", "ips build version",
                                                       "ips branch version"};
} // namespace ipsdetail

// One dotted part of a version: its text (trimmed) and whether the version had it.
template <IpsVersionPartStringType K>
class ips_ver_part {
public:
    static constexpr const char* inspectorTypeName = ipsdetail::versionPartTypeNames[K];
    static const char* TypeName() { return inspectorTypeName; }

    ips_ver_part() = default;
    ips_ver_part(ConstData part, bool isPresent) : text(MakeString(part)), present(isPresent) {}

    const std::string& ThisVersionStringPart() const { return text; }
    bool Present() const { return present; }

private:
    std::string text;
    bool present = false;
};

class ips_fmri_version_and_time {
public:
    static constexpr const char* inspectorTypeName = "version with time";

    ips_fmri_version_and_time() = default;
    ips_fmri_version_and_time(const ips_fmri_version_and_time& other);
    ips_fmri_version_and_time& operator=(const ips_fmri_version_and_time& other);

    // Stores the text and parses it; returns whether it had an acceptable shape.
    bool SetVersionAndTimeString(std::string text);
    // Re-derives every view and part from the version text.
    bool IdentifyVersionParts();

    const std::string& FullVersionString() const { return versionText; }
    // Component, build and branch together (absent until parsed).
    const ConstData& VersionView() const { return version; }
    // The text after ":"; absent when there is none or it is empty.
    const ConstData& TimeStampView() const { return timeStamp; }
    const ips_ver_part<componentVersionPart>& Component() const { return component; }
    const ips_ver_part<buildVersionPart>& Build() const { return build; }
    const ips_ver_part<branchVersionPart>& Branch() const { return branch; }
    bool Valid() const { return valid; }

    // Three-way numeric comparison of two dotted numbers (-1, 0, 1). The shorter is padded with
    // zeros, an empty piece reads as 0. Throws NoSuchObject for a piece that has to be read and
    // is not a decimal number up to 18446744073709551615.
    static int CompareMultiPartVersion(ConstData a, ConstData b, const char* separator = ".");
    // Component, build, branch, then time stamp. A partial side skips the parts it lacks.
    static int CompareVersAndTime(const ips_fmri_version_and_time& a,
                                  const ips_fmri_version_and_time& b, bool aPartial, bool bPartial);

private:
    std::string versionText;
    ConstData version;
    ConstData timeStamp;
    ips_ver_part<componentVersionPart> component;
    ips_ver_part<buildVersionPart> build;
    ips_ver_part<branchVersionPart> branch;
    bool valid = false;
};

class ips_fmri_base {
public:
    ips_fmri_base(const ips_fmri_base&) = delete;
    ips_fmri_base& operator=(const ips_fmri_base&) = delete;
    virtual ~ips_fmri_base() = default;

    // Stores the bytes as the FMRI text and parses it; returns whether it was acceptable.
    bool SetFmriString(std::string text);
    bool SetFmriString(const inspector_string& text);
    // "pkg:" + ("//" publisher "/" when not empty) + name + ("@" version when not empty).
    bool SetFromPieces(const std::string& publisher, const std::string& name,
                       const std::string& version);
    // Re-derives the views from the FMRI text. An FMRI without "@" keeps its earlier version.
    virtual bool IdentifyParts();

    const std::string& FmriString() const { return fmriText; }
    const ConstData& Publisher() const { return publisher; }
    const ConstData& PackageCategoryAndName() const { return fullName; }
    const ConstData& PackageCategory() const { return category; }
    const ConstData& PackageName() const { return name; }
    const ConstData& Version() const { return version.VersionView(); }
    // NoSuchObject when the version has no time stamp.
    const ConstData& TimeStamp() const;
    // A copy of the version, parsed again from its text.
    ips_fmri_version_and_time VersionAndTime() const { return version; }
    // Copies of the parts; NoSuchObject when the version lacks the part.
    ips_ver_part<componentVersionPart> ComponentVersion() const;
    ips_ver_part<buildVersionPart> BuildVersion() const;
    ips_ver_part<branchVersionPart> BranchVersion() const;
    const ips_fmri_version_and_time& VersionRef() const { return version; }
    bool Valid() const { return valid; }
    bool Partial() const { return partial; }

    // Publisher, name, category, version: a partial side skips the parts it lacks; the name is
    // always compared. Negative, 0 or positive; NoSuchObject as CompareVersAndTime.
    static int CompareFmris(const ips_fmri_base& l, const ips_fmri_base& r);

protected:
    // An empty FMRI: empty version (valid, every part absent), empty text (not valid).
    explicit ips_fmri_base(bool isPartial);
    // Becomes an FMRI of its own kind with an empty version, given the other's text.
    void CopyFrom(const ips_fmri_base& other);

private:
    ips_fmri_version_and_time version;
    std::string fmriText;
    ConstData publisher;
    ConstData fullName;
    ConstData category;
    ConstData name;
    bool valid = false;
    bool partial = false;
};

namespace ipsdetail {
inline constexpr const char* fmriTypeNames[] = {"ips fmri", "ips partial matching fmri"};
} // namespace ipsdetail

// An exact FMRI (ips_fmri<false>) or one whose absent parts match anything (ips_fmri<true>).
template <bool IsPartial>
class ips_fmri : public ips_fmri_base {
public:
    static constexpr const char* inspectorTypeName = ipsdetail::fmriTypeNames[IsPartial ? 1 : 0];

    ips_fmri() : ips_fmri_base(IsPartial) {}
    ips_fmri(const ips_fmri& other) : ips_fmri_base(IsPartial) { CopyFrom(other); }
    ips_fmri& operator=(const ips_fmri& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
};
