// The extensions the content-type table knows without its file, each with its MIME type.
#pragma once

#include <cstddef>

struct ContentTypeEntry {
    const char* extension;
    const char* type;
};

inline constexpr std::size_t cBuiltInContentTypeCount = 447;
extern const ContentTypeEntry cBuiltInContentTypes[cBuiltInContentTypeCount];
