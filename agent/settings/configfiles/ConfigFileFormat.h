// The INI layout of the configuration and password files: reading a file's text into a
// ConfigDictionary, writing a dictionary back as text, and replacing a file on disk with new
// content through a temporary file of its own that is flushed and renamed over it.
//
// Reading, line by line: leading white space is skipped; empty lines and lines that begin with
// ";" or "#" are comments. "[name]" starts a section; the name runs to the end of the line, cut
// at the last "]", and is taken unchanged (it may hold square brackets). Any other line is
// "name = value": the name loses its trailing white space; a value that begins with a double
// quote not followed by another one runs to the next double quote or the end of the line; "" and
// '' are the empty value; other values lose their trailing white space. No comment may follow a
// value: ";" and "#" belong to it. The value is decoded (FileFormatCoding.h); a line whose value
// does not decode is dropped, as is a line without "=" or with nothing after it.
//
// Limits: a line longer than cMaxConfigLine bytes is dropped (and an over-long section line drops
// the values that follow it up to the next section line, so that they are not taken for values
// of the section before); so is a value whose key, section:name, exceeds cMaxConfigKey bytes, one
// that would not fit a line when written back, and the values of a section whose name holds a
// colon (which could not be told from a value's key). Writers refuse such values, and names that
// would not read back as themselves, up front (ConfigValueFits), so every file this program
// writes reads back whole.
#pragma once

#include "agent/settings/configfiles/ConfigDictionary.h"

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t cMaxConfigLine = 3071;
inline constexpr std::size_t cMaxConfigKey = 2051;
// Value names shorter than this are padded with spaces to it in the written file.
inline constexpr std::size_t cConfigNameWidth = 30;

// The entries of an INI text; never fails (what cannot be read is skipped as described above).
ConfigDictionary ParseConfigText(std::string_view text);

// The dictionary of the file at `path`; nothing when the file cannot be opened or read.
std::optional<ConfigDictionary> LoadConfigFile(const std::string& path);

// Whether the value `value` under "section:name" can be written and read back as it is: within
// the limits, a section name without colon or line break, a value name without "=" or line feed,
// outer white space or a leading ";", "#" or "[".
bool ConfigValueFits(std::string_view section, std::string_view name, std::string_view value);

// The text of the file for `dictionary`. With at least one section: for each section in order,
// its entries that have a value, each as the name padded to cConfigNameWidth, " = " and the
// coded value, after a line feed and the "[section]" line; sections without values are left out;
// one more line feed ends the text. Without sections: "key = coded value" lines, a key of the
// form ":name" (read before any section line) written as its name. Nothing when a value cannot
// be coded.
std::optional<std::string> FormatConfigDictionary(const ConfigDictionary& dictionary);

// Writes `dictionary` to the open descriptor `fd`: 0 on success, -1 when the dictionary is
// missing, the descriptor is negative, a value cannot be coded or a write falls short.
int WriteConfigDictionary(const ConfigDictionary* dictionary, int fd);

// How the temporary file of a replacement gets its permission bits.
struct ReplacementMode {
    mode_t mode = 0666;
    // Set: the temporary file gets exactly `mode`; clear: `mode` less the process umask.
    bool exact = false;
};

// Writes `dictionary` to a temporary file of a unique name beside `path` (UnixFileReplacement.h),
// flushes it to disk (fsync), closes it and renames it over `path`, so that a reader always finds
// a whole file and writers in other processes never share a temporary file. Returns false when
// any step fails; the temporary file is then removed and `path` is left as it was.
bool ReplaceConfigFile(const ConfigDictionary& dictionary, const std::string& path,
                       ReplacementMode mode);
