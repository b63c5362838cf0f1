// Text in the local 8-bit character set turned into UTF-8 for the logs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text in UTF-8; nothing when the local character set cannot read it.
std::optional<std::string> LocalTextToUTF8(std::string_view text);
