// Fuzz target: arbitrary bytes cut at the first NUL into two texts, each parsed as an exact and
// as a partial FMRI and compared with CompareFmris. Checks that every view lies inside the
// FMRI's own text, that a copy parses to the same parts and compares equal to its source, and
// that comparing two exact FMRIs both ways gives opposite signs (or throws both ways).
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/ips/IpsFmri.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckInside(const ConstData& view, const std::string& text) {
    if (view.Start() == nullptr) return;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    Check(view.Start() >= begin && view.Start() + view.Size() <= begin + text.size());
}

void CheckViews(const ips_fmri_base& fmri) {
    for (const ConstData* view : {&fmri.Publisher(), &fmri.PackageCategoryAndName(),
                                  &fmri.PackageCategory(), &fmri.PackageName()})
        CheckInside(*view, fmri.FmriString());
    CheckInside(fmri.Version(), fmri.VersionRef().FullVersionString());
}

std::optional<int> Order(const ips_fmri_base& a, const ips_fmri_base& b) {
    try {
        const int order = ips_fmri_base::CompareFmris(a, b);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

template <bool Partial>
ips_fmri<Partial> Parsed(const std::string& text) {
    ips_fmri<Partial> fmri;
    fmri.SetFmriString(text);
    CheckViews(fmri);
    const ips_fmri<Partial> copy(fmri);
    CheckViews(copy);
    Check(copy.FmriString() == fmri.FmriString());
    Check(MakeString(copy.PackageName()) == MakeString(fmri.PackageName()));
    const std::optional<int> self = Order(copy, fmri);
    Check(!self || *self == 0);
    return fmri;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\0');
    const std::string first = bytes.substr(0, cut);
    const std::string second = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);
    const ips_fmri<false> a = Parsed<false>(first);
    const ips_fmri<false> b = Parsed<false>(second);
    const ips_fmri<true> partial = Parsed<true>(first);
    const std::optional<int> ab = Order(a, b);
    const std::optional<int> ba = Order(b, a);
    Check(ab.has_value() == ba.has_value());
    if (ab) Check(*ab == -*ba);
    static_cast<void>(Order(partial, b));
    return 0;
}
