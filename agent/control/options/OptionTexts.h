// Small conversions between the options manager's std::string copies and the views and
// locations of the layers below.
#pragma once

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>

namespace OptionTexts {

// A view of the bytes of `text`, valid while it lives unchanged.
inline UStringRef<UTF8> Ref(const std::string& text) {
    return StdToUTF8Ref(text);
}

inline std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

// The path for system calls.
inline std::string SystemPath(const FileLocation& location) {
    return location.LibPath().begin();
}

} // namespace OptionTexts
