// Sections and keys: the header, end and key tests and the scans of the file's lines, with the
// registrations of "file section", "key" and "section".
#include "files/inspectors/lines/FileSection.h"

#include "files/inspectors/lines/FileLine.h"
#include "files/lineloop/FileLineLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/textops/TextComparison.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <cstring>
#include <memory>

namespace {

// The buffer through which sections and keys are read.
constexpr std::size_t sectionBufferSize = 65536;

// Testing single bytes is sound in UTF-8, where every byte of a multi-byte character is 0x80 or
// above. Form feed, vertical tab and the no-break space do not count as blanks here.
bool IsAsciiWhitespace(std::uint8_t byte) {
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

// Returns a view into the same bytes, so the text must outlive the result. A text of blanks only
// gives an empty view at its end.
UStringRef<UTF8> WithoutLeadingWhitespace(UStringRef<UTF8> text) {
    const std::uint8_t* p = text.begin();
    while (p != text.end() && IsAsciiWhitespace(*p))
        ++p;
    return UStringRef<UTF8>(p, text.end());
}

UStringRef<UTF8> WithoutTrailingWhitespace(UStringRef<UTF8> text) {
    const std::uint8_t* end = text.end();
    // The comparison with begin() comes first, so end[-1] is read only when a byte is there.
    while (end != text.begin() && IsAsciiWhitespace(end[-1]))
        --end;
    return UStringRef<UTF8>(text.begin(), end);
}

// There is no range check: count must not exceed the text's size. The callers ensure this by
// matching a prefix of that length or by finding the text not empty.
UStringRef<UTF8> Behind(UStringRef<UTF8> text, std::size_t count) {
    return UStringRef<UTF8>(text.begin() + count, text.end());
}

// The size test must come first, because the slice compared next would otherwise reach past the
// end of a short text. An empty prefix matches every text.
bool StartsWithIgnoringCase(UStringRef<UTF8> text, UStringRef<UTF8> prefix) {
    return text.SizeInUnits() >= prefix.SizeInUnits() &&
           EqualIgnoringCase<UTF8>(
               UStringRef<UTF8>(text.begin(), text.begin() + prefix.SizeInUnits()), prefix);
}

// Zero means that the byte opens no section; it cannot be mistaken for a closer, since none of the
// four is zero.
std::uint8_t CloserOf(std::uint8_t opener) {
    switch (opener) {
    case '(':
        return ')';
    case '<':
        return '>';
    case '[':
        return ']';
    case '{':
        return '}';
    default:
        return 0;
    }
}

// A line loop over a file of its own, reading through a buffer of the sections' size.
class SectionReader {
public:
    // Strict decoding and an unlocked path are fixed here for all section and key reads. The
    // offset lets key_of_section start in the middle of a file, while the scans of whole files
    // pass 0.
    SectionReader(const FileLocation& location, std::uint64_t offset,
                  const IANANamedTextEncoding& encoding)
        : path_(location, false), buffer_(std::make_unique<std::uint8_t[]>(sectionBufferSize)),
          loop_(Data(buffer_.get(), buffer_.get() + sectionBufferSize), path_, offset, encoding,
                false) {}

    FileLineLoop& Loop() { return loop_; }
    // The current line in UTF-8, with its ending or without it.
    AutoUString<UTF8> WithEnding() const { return loop_.TextWithEnding<UTF8>(); }
    // Converts the current line anew on each call, so it must be called before the loop moves on.
    AutoUString<UTF8> WithoutEnding() const { return loop_.TextWithoutEnding<UTF8>(); }

private:
    // The loop is built from the path and the buffer, and members are initialised in the order of
    // declaration, so loop_ has to stay last. It is then also destroyed first, while both still
    // exist.
    FileReadingPath path_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    FileLineLoop loop_;
};

} // namespace

// An end of 0 makes key_of_section stop before its first line: a header that ends a 20-byte file
// gives start 20 and end 20, stored as 0, and 20 < 0 is false.
file_section::file_section(const FileLocation& location, std::uint64_t start, std::uint64_t end,
                           const IANANamedTextEncoding& encoding)
    : location_(location), start_(start), end_(end > start ? end : 0), encoding_(encoding) {}

bool FindSectionStart(const UStringRef<UTF8>& name, const UStringRef<UTF8>& line,
                      std::uint8_t& opener, std::uint8_t& closer) {
    const UStringRef<UTF8> text = WithoutLeadingWhitespace(line);
    // A blank line is reduced to nothing here, because its ending counts as whitespace; the first
    // byte may be read only after this test.
    if (text.IsEmpty()) return false;
    const std::uint8_t closing = CloserOf(text.begin()[0]);
    if (closing == 0) return false;
    const UStringRef<UTF8> inside = Behind(text, 1);
    // The name must follow the opener directly, so "[ far]" is no header of "far".
    if (!StartsWithIgnoringCase(inside, name)) return false;
    const UStringRef<UTF8> rest = Behind(inside, name.SizeInUnits());
    // Requiring the closer right behind the name keeps "[farther]" from matching "far". What
    // follows the closer is not looked at, so "[far] x" is a header too.
    if (rest.IsEmpty() || rest.begin()[0] != closing) return false;
    // The outputs are written only on a match, so a miss leaves the caller's values as they were.
    opener = text.begin()[0];
    closer = closing;
    return true;
}

// Looser than the header test, since the closer may stand anywhere behind the opener. In a section
// opened with "[", the lines "[next]" and "[a b] = 1" end it, while "[next" and "(next)" do not.
bool FindSectionEnd(const UStringRef<UTF8>& line, std::uint8_t opener, std::uint8_t closer) {
    const std::uint8_t* p = line.begin();
    while (p != line.end() && (*p == ' ' || *p == '\t'))
        ++p;
    if (p == line.end() || *p != opener) return false;
    return std::memchr(p, closer, static_cast<std::size_t>(line.end() - p)) != nullptr;
}

// For the key "port", the line "  Port : 80 ; main" leaves ": 80 ; main" behind the key, then "80
// ; main" behind the colon, "80 " before the semicolon and at last "80".
inspector_string GetValueForKey(const UStringRef<UTF8>& key, const UStringRef<UTF8>& line) {
    const UStringRef<UTF8> text = WithoutLeadingWhitespace(line);
    if (!StartsWithIgnoringCase(text, key)) throw KeyNotFoundInLine();
    const UStringRef<UTF8> rest = WithoutLeadingWhitespace(Behind(text, key.SizeInUnits()));
    // This also rejects longer keys that begin alike: for "first", the line "first2 = x" leaves "2
    // = x", which starts with neither delimiter.
    if (rest.IsEmpty() || (rest.begin()[0] != '=' && rest.begin()[0] != ':'))
        throw KeyNotFoundInLine();
    UStringRef<UTF8> value = WithoutLeadingWhitespace(Behind(rest, 1));
    // Quotes have no meaning here: a semicolon inside them ends the value as well. A value that
    // begins with one is empty, which still counts as found.
    const auto* comment =
        static_cast<const std::uint8_t*>(std::memchr(value.begin(), ';', value.SizeInUnits()));
    if (comment != nullptr) value = UStringRef<UTF8>(value.begin(), comment);
    // Trimming has to follow the cut, or the blanks before the semicolon would stay in the value.
    value = WithoutTrailingWhitespace(value);
    return AsPlainInspectorString(ConstData(value.begin(), value.end()));
}

bool DoNotReadFile(const file& value) {
    return UnixPlatform::DoNotReadFile(value.Location());
}

inspector_string key_of_file(const inspector_string& key, Of, const file& value) {
    // Tested before the reader is built, because building it opens the file.
    if (DoNotReadFile(value)) throw NoSuchObject();
    SectionReader reader(value.Location(), 0, FileEncoding(value.Location()));
    for (FileLineLoop& loop = reader.Loop(); !loop.Finished(); ++loop) {
        try {
            // The first matching line ends the search, whatever section it lies in. Only
            // KeyNotFoundInLine is caught, so a line that cannot be decoded ends the search with
            // its own error.
            return GetValueForKey(key.Text(), reader.WithoutEnding().Ref());
        } catch (const KeyNotFoundInLine&) {
        }
    }
    throw NoSuchObject();
}

file_section section_of_file(const inspector_string& name, Of, const file& value) {
    if (DoNotReadFile(value)) throw NoSuchObject();
    SectionReader reader(value.Location(), 0, FileEncoding(value.Location()));
    FileLineLoop& loop = reader.Loop();
    // Taken from the loop, since a byte-order mark may have overruled the location's encoding. The
    // section keeps it for key_of_section, which starts reading behind the mark.
    const IANANamedTextEncoding encoding = loop.Encoding();
    std::uint64_t offset = 0;
    std::uint8_t opener = 0;
    std::uint8_t closer = 0;
    bool found = false;
    while (!found && !loop.Finished()) {
        found = FindSectionStart(name.Text(), reader.WithEnding().Ref(), opener, closer);
        // Adds the header's own length too, so the offset ends at the first line behind it:
        // "start\n[far]\n" gives 6 + 6 = 12. The length is that of the current line and must be
        // read before the loop advances.
        offset += loop.LineLength();
        ++loop;
    }
    if (!found) throw NoSuchObject();
    std::uint64_t end = offset;
    // Goes on with the same loop just behind the header. The line that ends the section is not
    // added: from 12, lines of 12 and 13 bytes give an end of 37.
    for (; !loop.Finished(); ++loop) {
        if (FindSectionEnd(reader.WithEnding().Ref(), opener, closer)) break;
        end += loop.LineLength();
    }
    return file_section(value.Location(), offset, end, encoding);
}

inspector_string key_of_section(const inspector_string& key, Of, const file_section& section) {
    // Opens the file anew by its location, so the offsets fit only as long as the content before
    // them has not changed.
    SectionReader reader(section.Location(), section.Start(), section.Encoding());
    std::uint64_t position = section.Start();
    for (FileLineLoop& loop = reader.Loop(); !loop.Finished() && position < section.End(); ++loop) {
        try {
            return GetValueForKey(key.Text(), reader.WithoutEnding().Ref());
        } catch (const KeyNotFoundInLine&) {
        }
        // Reached only when the line did not hold the key. The position must grow by the same
        // lengths section_of_file summed, or the loop would leave the section early or run into
        // the next one.
        position += loop.LineLength();
    }
    throw NoSuchObject();
}

namespace {

using Key = inspector_string (*)(const inspector_string&, Of, const file&);
using Section = file_section (*)(const inspector_string&, Of, const file&);

const Prop filekey("key", "keys", Key(&key_of_file), DependsOnlyOnParameters);
// Uses the same getter as "key"; the reader opens its path unlocked for both phrases.
const Prop lockedfilekey("locked key", "locked keys", Key(&key_of_file), DependsOnlyOnParameters);
const Type<file_section, FingerprintingChoice::notFingerprinted> section_type;
const Prop filesection("section", "sections", Section(&section_of_file), DependsOnlyOnParameters);
const Prop lockedfilesection("locked section", "locked sections", Section(&section_of_file),
                             DependsOnlyOnParameters);
// The same words as the key of a file, told apart by the object they are asked of: this one stays
// within the section's byte range.
const Prop sectionkey("key", "keys", &key_of_section, DependsOnlyOnParameters);

} // namespace
