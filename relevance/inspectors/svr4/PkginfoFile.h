// Opening the "pkginfo" file of a package instance: the file in the instance's folder of the
// package directory, read only when it is at most 102400 bytes.
#pragma once

#include "foundation/io/platformhelpers/OwnedFile.h"

#include <cstdint>
#include <optional>
#include <string_view>

struct OpenedPkginfo {
    OwnedFILE file;
    std::uint64_t size = 0;
};

// The pkginfo file of `instance` in `packageDir` (both bytes of the local character set, used as
// they are), open for reading, with its size. None when nothing is there, when it is larger than
// maximumPkginfoSize or when it cannot be opened.
std::optional<OpenedPkginfo> OpenPkginfo(std::string_view packageDir, std::string_view instance);
