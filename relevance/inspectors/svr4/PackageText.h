// Texts between the package cache and relevance: stored bytes of the local character set handed
// out as relevance strings, and index strings brought to the local character set to be compared
// with stored bytes.
#pragma once

#include "relevance/engine/registry/InspectorString.h"

#include <string>
#include <string_view>

// The stored bytes `text` as a relevance string (UTF-8, not normalised), decoded in the process
// locale; each byte that begins no character the locale can decode stands for U+FFFD.
inspector_string LocalText(std::string_view text);

// The UTF-8 text of `index` in the local character set.
std::string LocalIndex(const inspector_string& index);
