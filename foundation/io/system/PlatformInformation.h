// PlatformInformation: the build name of the platform this program is built for, and yes/no
// questions about it, so that code shared by all builds can branch on the build rather than on
// run-time probing. Each predicate is true when the build name contains its text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// A build name as a template argument.
template <std::size_t N>
struct PlatformBuildName {
    constexpr PlatformBuildName(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

template <PlatformBuildName Name>
class BasicPlatformInformation {
public:
    // The build name, NUL-terminated.
    static constexpr const char* PlatformName() { return Name.chars; }

    static constexpr bool IsSLE() { return Has("_sle"); }
    static constexpr bool IsSLE10() { return Has("_sle10"); }
    static constexpr bool IsSLE11() { return Has("_sle11"); }
    static constexpr bool IsSLE12() { return Has("_sle12"); }
    static constexpr bool IsRHE() { return Has("_rhe"); }
    static constexpr bool IsRHE5() { return Has("_rhe5"); }
    static constexpr bool IsRHE6() { return Has("_rhe6"); }
    static constexpr bool IsZLinux() { return Has("s390x_"); }
    static constexpr bool IsDebian() { return Has("_deb"); }
    static constexpr bool IsUbuntu() { return Has("_ubu"); }
    static constexpr bool IsRaspbian() { return Has("_ras"); }
    static constexpr bool IsFips() { return Has("_fips"); }

private:
    static constexpr bool Has(std::string_view text) {
        return std::string_view(Name.chars).find(text) != std::string_view::npos;
    }
};

// This build: Solaris 11 on SPARC with the FIPS crypto library.
class PlatformInformation : public BasicPlatformInformation<"sparc_sol11_fips"> {};
