// Sections and keys of configuration files: a section is opened by a line whose first non-blank
// byte is "(", "<", "[" or "{" followed at once by the section's name (ASCII case ignored) and
// the matching closer, and runs to the next line that opens with the same bracket and closes it
// somewhere. A key's line holds, after blanks, the key (ASCII case ignored), blanks, "=" or ":"
// and the value, which ends at ";" and loses its outer blanks.
//
// Lines are read strictly through a 65536-byte buffer. The file "/proc/kmsg" (by any path) is
// never opened: its sections and keys are none.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>

// The relevance "file section": where in its file the section's lines are.
class file_section {
public:
    static constexpr const char* inspectorTypeName = "file section";

    // `end` not above `start` stands for a section without lines (its end is then 0).
    file_section(const FileLocation& location, std::uint64_t start, std::uint64_t end,
                 const IANANamedTextEncoding& encoding);

    const FileLocation& Location() const noexcept { return location_; }
    // Byte offsets behind the byte-order mark: the first line after the header, and the line
    // that ends the section (or the end of the file). 64-bit: files may be larger than 4 GiB.
    std::uint64_t Start() const noexcept { return start_; }
    std::uint64_t End() const noexcept { return end_; }
    // The encoding in force behind the file's byte-order mark.
    const IANANamedTextEncoding& Encoding() const noexcept { return encoding_; }

private:
    FileLocation location_;
    std::uint64_t start_;
    std::uint64_t end_;
    IANANamedTextEncoding encoding_;
};

// A line is not the key's line; never leaves the getters.
class KeyNotFoundInLine {};

// Whether `line` (UTF-8, with its ending) is the header of `name`; sets the header's opener and
// closer when it is.
bool FindSectionStart(const UStringRef<UTF8>& name, const UStringRef<UTF8>& line,
                      std::uint8_t& opener, std::uint8_t& closer);
// Whether `line` ends a section opened with `opener`: after spaces and tabs it opens with the
// same bracket and holds `closer` somewhere.
bool FindSectionEnd(const UStringRef<UTF8>& line, std::uint8_t opener, std::uint8_t closer);
// The value of `key` in `line`; KeyNotFoundInLine when the line is not the key's.
inspector_string GetValueForKey(const UStringRef<UTF8>& key, const UStringRef<UTF8>& line);
// Whether the file is one these inspectors never read.
bool DoNotReadFile(const file& value);

// The first line anywhere in the file that holds the key; NoSuchObject when none does.
inspector_string key_of_file(const inspector_string& key, Of, const file& value);
// The first section of that name; NoSuchObject when there is none.
file_section section_of_file(const inspector_string& name, Of, const file& value);
// The first line of the section that holds the key; NoSuchObject when none does.
inspector_string key_of_section(const inspector_string& key, Of, const file_section& section);
