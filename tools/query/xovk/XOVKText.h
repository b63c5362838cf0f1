// The parts of xovk's text transfers that need no window: the fixed texts of the text area and
// the file name field, reading a file for the text area, and finding the file name in the field.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <optional>
#include <string>
#include <string_view>

namespace XOVK {

// The text the text area starts with.
inline constexpr char prompt[] = "Q: ";
// The prompt of the file name field; the name typed by the user follows it.
inline constexpr char filename[] = "filename: ";
inline constexpr std::size_t cFileNameStart = sizeof(filename) - 1;

// The whole content of the file at `location` with every line end in it (CR, LF or CR LF) turned
// into one line feed; a last line without a line end stays without one. The bytes are otherwise
// kept as they are. Throws the file layer's errors when the file cannot be read.
std::string ReadTextWithLineFeeds(const FileLocation& location);

// The file name in the field's text: the text after the prompt, unchanged (not trimmed). None
// when the text is no longer than the prompt or does not begin with it.
std::optional<std::string> FileNameInField(std::string_view fieldText);

// The field's text before its first line end (CR or LF); none when it holds no line end.
std::optional<std::string_view> TextBeforeLineEnd(std::string_view fieldText);

} // namespace XOVK
