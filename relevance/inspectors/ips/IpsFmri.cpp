// Parsing and comparing IPS FMRIs and versions. Every cut is a split that trims its pieces and
// keeps the empty ones, so "a@" gives "a" and an empty piece.
#include "relevance/inspectors/ips/IpsFmri.h"

#include "foundation/text/numerals/AsciiNumerals.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <utility>
#include <vector>

namespace {

const ConstData schemePrefix("pkg:");

// The pieces are views into `text`, which must stay alive and unchanged while they are used.
std::vector<ConstData> SplitKept(ConstData text, ConstData separator) {
    return text.Split(separator, true, true);
}

// From the start of `first` to the end of `last`.
ConstData Span(ConstData first, ConstData last) {
    // Both views must lie in the same text. The separators between them are kept, so the pieces
    // "web" and "server" give back "web/server".
    return ConstData(first.Start(), last.Start() + last.Size());
}

// `count` must not exceed the size; callers test the prefix with StartsWith first.
ConstData Drop(ConstData text, std::uint32_t count) {
    return ConstData(text.Start() + count, text.Start() + text.Size());
}

// Tells a part that was never there from one that is there but empty, which IsEmpty cannot do.
bool Absent(ConstData view) {
    return view.Start() == nullptr;
}

// The value of one piece of a dotted number; NoSuchObject when it is not one.
std::uint64_t PieceValue(ConstData piece) {
    // Covers pieces such as the middle one of "1..2", which therefore compares equal to "1.0.2".
    if (piece.IsEmpty()) return 0;
    // Only plain digits get through, so a sign or letter is refused whatever the numeral reader
    // would accept. What can still fail below is a number too large for 64 bits.
    for (const std::uint8_t byte : piece)
        if (byte < '0' || byte > '9') throw NoSuchObject();
    std::uint64_t value = 0;
    if (TryReadAsciiDecimalNumeral(piece, value) != ReadNumeralResult::Success)
        throw NoSuchObject();
    return value;
}

template <class Part>
int ComparePart(const Part& a, const Part& b, bool aPartial, bool bPartial) {
    // A partial side without the part matches anything. For two exact sides an absent part is
    // empty text and reads as 0, so "1.0" and "1.0-0" compare equal.
    if ((aPartial && !a.Present()) || (bPartial && !b.Present())) return 0;
    return ips_fmri_version_and_time::CompareMultiPartVersion(ConstData(a.ThisVersionStringPart()),
                                                              ConstData(b.ThisVersionStringPart()));
}

int Sign(long value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

ips_fmri_version_and_time::ips_fmri_version_and_time(const ips_fmri_version_and_time& other) {
    SetVersionAndTimeString(other.versionText);
}

ips_fmri_version_and_time&
ips_fmri_version_and_time::operator=(const ips_fmri_version_and_time& other) {
    if (this != &other) SetVersionAndTimeString(other.versionText);
    return *this;
}

bool ips_fmri_version_and_time::SetVersionAndTimeString(std::string text) {
    // The text must be in place before parsing, because the views made there point into
    // versionText.
    versionText = std::move(text);
    valid = IdentifyVersionParts();
    return valid;
}

bool ips_fmri_version_and_time::IdentifyVersionParts() {
    // Everything is cleared first, so that each early return below leaves the parts not reached
    // absent instead of pointing into the former text.
    version = ConstData();
    timeStamp = ConstData();
    component = {};
    build = {};
    branch = {};
    if (versionText.empty()) return true;
    const std::vector<ConstData> atPieces = SplitKept(ConstData(versionText), ConstData("@"));
    if (atPieces.size() == 2) {
        // A whole FMRI where a version is expected: its version is the text after "@".
        std::string after = MakeString(atPieces[1]);
        // Goes through a copy because atPieces[1] is a view into the very string being replaced.
        // The pieces must not be used after this.
        versionText = std::move(after);
        if (versionText.empty()) return true;
    }
    // Cuts from the outside in. "1.2,5.11-0.175:stamp" gives the time stamp "stamp" and the
    // version "1.2,5.11-0.175"; the dash then gives the branch "0.175", and the comma the
    // component "1.2" and the build "5.11".
    const std::vector<ConstData> colon = SplitKept(ConstData(versionText), ConstData(":"));
    if (colon.size() > 2) return false;
    version = colon[0];
    // A trailing ":" with nothing after it counts as no time stamp.
    if (colon.size() == 2 && !colon[1].IsEmpty()) timeStamp = colon[1];
    if (version.IsEmpty()) return true;
    const std::vector<ConstData> dash = SplitKept(version, ConstData("-"));
    if (dash.size() > 2) return false;
    // An empty branch, as in "1.0-", counts as present, unlike an empty build or component. On a
    // partial side it is therefore compared, as 0, and not skipped.
    if (dash.size() == 2) branch = ips_ver_part<branchVersionPart>(dash[1], true);
    if (dash[0].IsEmpty()) return true;
    const std::vector<ConstData> comma = SplitKept(dash[0], ConstData(","));
    if (comma.size() > 2) return false;
    if (comma.size() == 2 && !comma[1].IsEmpty())
        build = ips_ver_part<buildVersionPart>(comma[1], true);
    if (!comma[0].IsEmpty()) component = ips_ver_part<componentVersionPart>(comma[0], true);
    return true;
}

int ips_fmri_version_and_time::CompareMultiPartVersion(ConstData a, ConstData b,
                                                       const char* separator) {
    static const ConstData zero("0");
    const ConstCString cut(separator);
    std::vector<ConstData> left = SplitKept(a, cut);
    std::vector<ConstData> right = SplitKept(b, cut);
    // Padding makes "1.2" equal to "1.2.0" and lower than "1.2.1".
    while (left.size() < right.size())
        left.push_back(zero);
    while (right.size() < left.size())
        right.push_back(zero);
    // Pieces compare as numbers, so "1.10" is above "1.9". The first difference decides and later
    // pieces are not read: "2.x" against "1.0" gives 1, while "1.x" against "1.0" throws.
    for (std::size_t i = 0; i < left.size(); ++i) {
        const std::uint64_t l = PieceValue(left[i]);
        const std::uint64_t r = PieceValue(right[i]);
        if (l > r) return 1;
        if (l < r) return -1;
    }
    return 0;
}

int ips_fmri_version_and_time::CompareVersAndTime(const ips_fmri_version_and_time& a,
                                                  const ips_fmri_version_and_time& b, bool aPartial,
                                                  bool bPartial) {
    if (const int c = ComparePart(a.component, b.component, aPartial, bPartial)) return c;
    if (const int c = ComparePart(a.build, b.build, aPartial, bPartial)) return c;
    if (const int c = ComparePart(a.branch, b.branch, aPartial, bPartial)) return c;
    // Time stamps matter only when component, build and branch are equal. Between exact sides an
    // absent one takes part in the comparison as an empty view.
    if ((aPartial && Absent(a.timeStamp)) || (bPartial && Absent(b.timeStamp))) return 0;
    return Sign(Compare(a.timeStamp, b.timeStamp));
}

ips_fmri_base::ips_fmri_base(bool isPartial) : partial(isPartial) {
    version.SetVersionAndTimeString(std::string());
    // IdentifyParts is virtual, but during construction the version of this class runs, whatever
    // the derived class overrides.
    SetFmriString(std::string());
}

void ips_fmri_base::CopyFrom(const ips_fmri_base& other) {
    // The version must be emptied first: a source text without "@" does not touch it, and the
    // target would keep the version it had before.
    version.SetVersionAndTimeString(std::string());
    SetFmriString(other.fmriText);
}

bool ips_fmri_base::SetFmriString(std::string text) {
    fmriText = std::move(text);
    valid = IdentifyParts();
    return valid;
}

bool ips_fmri_base::SetFmriString(const inspector_string& text) {
    return SetFmriString(MakeString(text.Bytes()));
}

bool ips_fmri_base::SetFromPieces(const std::string& publisherText, const std::string& nameText,
                                  const std::string& versionText) {
    std::string text = "pkg:";
    if (!publisherText.empty()) text += "//" + publisherText + "/";
    text += nameText;
    if (!versionText.empty()) text += "@" + versionText;
    return SetFmriString(std::move(text));
}

bool ips_fmri_base::IdentifyParts() {
    publisher = fullName = category = name = ConstData();
    if (fmriText.empty()) return false;
    const std::vector<ConstData> at = SplitKept(ConstData(fmriText), ConstData("@"));
    if (at.size() > 2 || at[0].IsEmpty()) return false;
    if (at.size() == 2) {
        // "web/server@" is refused, whereas no "@" at all is accepted.
        if (at[1].IsEmpty()) return false;
        // The version parses its own copy of the text, so its views do not depend on fmriText. A
        // refused version returns before the name is looked at, leaving publisher and name absent.
        if (!version.SetVersionAndTimeString(MakeString(at[1]))) return false;
    }
    ConstData rest = at[0];
    if (rest.StartsWith(schemePrefix)) rest = Drop(rest, schemePrefix.Size());
    // "//pub/web/server" is cut into "pub", "web" and "server": the first is the publisher and the
    // span of the rest the full name.
    if (rest.StartsWith(ConstData("//"))) {
        const std::vector<ConstData> q = SplitKept(Drop(rest, 2), ConstData("/"));
        publisher = q[0];
        if (q.size() == 1) return true;
        fullName = Span(q[1], q.back());
    } else {
        // "pkg:/web/server" names no publisher; the single slash is dropped so that it does not
        // become an empty first category piece.
        if (rest.StartsWith(ConstData("/"))) rest = Drop(rest, 1);
        fullName = rest;
    }
    const std::vector<ConstData> r = SplitKept(fullName, ConstData("/"));
    // The last piece is the name and everything before it the category: "a/b/c" gives "c" and
    // "a/b". A name without "/" leaves the category absent, which a partial FMRI treats as
    // matching anything.
    name = r.back();
    if (r.size() > 1) category = Span(r.front(), r[r.size() - 2]);
    return true;
}

const ConstData& ips_fmri_base::TimeStamp() const {
    if (Absent(version.TimeStampView())) throw NoSuchObject();
    return version.TimeStampView();
}

namespace {
template <class Part>
Part PresentPart(const Part& part) {
    if (!part.Present()) throw NoSuchObject();
    return part;
}
} // namespace

ips_ver_part<componentVersionPart> ips_fmri_base::ComponentVersion() const {
    return PresentPart(version.Component());
}
ips_ver_part<buildVersionPart> ips_fmri_base::BuildVersion() const {
    return PresentPart(version.Build());
}
ips_ver_part<branchVersionPart> ips_fmri_base::BranchVersion() const {
    return PresentPart(version.Branch());
}

int ips_fmri_base::CompareFmris(const ips_fmri_base& l, const ips_fmri_base& r) {
    // Takes a pointer to the member so that one test serves both publisher and category on both
    // sides.
    const auto skips = [&](ConstData ips_fmri_base::*view) {
        return (l.partial && Absent(l.*view)) || (r.partial && Absent(r.*view));
    };
    if (!skips(&ips_fmri_base::publisher))
        if (const long c = Compare(l.publisher, r.publisher)) return Sign(c);
    // The name is compared before the category, so "zoo/apple" sorts before "web/server".
    if (const long c = Compare(l.name, r.name)) return Sign(c);
    if (!skips(&ips_fmri_base::category))
        if (const long c = Compare(l.category, r.category)) return Sign(c);
    // Reached only when publisher, name and category are equal or skipped, so versions of
    // different packages are not read and cannot throw.
    return ips_fmri_version_and_time::CompareVersAndTime(l.version, r.version, l.partial,
                                                         r.partial);
}
