// pkginfoItem: the cached record of one SVR4 package instance, read from the "pkginfo" file in
// the instance's folder of the package directory. Texts are bytes in the local 8-bit character
// set exactly as the file holds them; an absent value is one the file does not give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pkginfoItem {
    std::string instance; // the name of the instance's folder
    std::optional<std::string> name;
    std::optional<std::string> arch;
    std::optional<std::string> version;
    std::optional<std::string> vendor;
    std::optional<std::string> category;
    // The ids of the PATCHLIST line in ascending byte order (PatchIdLess). The texts belong to
    // the cache generation that holds the record.
    std::optional<std::vector<std::string_view>> patchList;

    // Whether the file gave any of the five values or a patch list.
    bool HasAnyValue() const { return name || arch || version || vendor || category || patchList; }
};
