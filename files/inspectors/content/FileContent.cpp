// The content of files: the case-folded line search and single bytes, and their registrations.
#include "files/inspectors/content/FileContent.h"

#include "files/lineloop/FileLineLoop.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/charset/CaseMap.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/textops/TextSearch.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"

#include <vector>

namespace {

// Searches a file's text line by line for a pattern and reads single bytes at an offset. A content
// value holds only the file, a case mode and a lock flag; the file is opened when Contains runs,
// which folds a line according to the mode before searching it. Lines are decoded with the
// encoding of the file's location, or with the local one when the location names none.
IANANamedTextEncoding EncodingOf(const FileLocation& location) {
    return location.Encoding() ? *location.Encoding() : GetLocalEncoding();
}

// Only the file's line is folded, not the pattern. Against lowercase content, "abc" can match a
// line "ABC", but the pattern "ABC" cannot.
AutoUString<UTF8> Folded(AutoUString<UTF8> line, content::CaseMode caseMode) {
    if (caseMode == content::lowerCased) return ToLower(line.Ref());
    if (caseMode == content::upperCased) return ToUpper(line.Ref());
    return line;
}

} // namespace

boolean Contains(const content& text, const inspector_string& pattern) {
    const UStringRef<UTF8> wanted = pattern.Text();
    // An empty pattern is contained in whatever text there is, so the answer comes before the file
    // is opened.
    if (wanted.IsEmpty()) return boolean(true);
    // The buffer bounds what a search can hold at once, so a longer pattern gives no value and not
    // a misleading False. A pattern of exactly the buffer's size is still tried.
    if (pattern.Bytes().Size() > contentLineBufferSize) throw NoSuchObject();
    std::vector<std::uint8_t> buffer(contentLineBufferSize);
    const FileReadingPath path(text.File().Location(), text.Locked());
    for (FileLineLoop loop(Data(buffer.data(), buffer.size()), path, 0,
                           EncodingOf(text.File().Location()), false);
         !loop.Finished(); ++loop) {
        // The line ending is kept where there is one, so a pattern that includes it can match.
        // Since lines are searched one at a time, a pattern that runs on past the ending into the
        // next line does not.
        const AutoUString<UTF8> line =
            Folded(loop.HasEnding() ? loop.TextWithEnding<UTF8>() : loop.TextWithoutEnding<UTF8>(),
                   text.Case());
        if (::Contains(line.Ref(), wanted)) return boolean(true);
        // Asked after every line without a match, so that the search of a long file can be broken
        // off.
        Check_For_Inspector_Interruption();
    }
    return boolean(false);
}

content content_of(Of, const file& source) {
    return content(source, content::asStored, false);
}

content locked_content_of(Of, const file& source) {
    return content(source, content::asStored, true);
}

// Replaces the case mode and does not add to it: the uppercase of a lowercase content is folded to
// upper case only. The lock flag is carried over.
content AsUppercase(const content& text) {
    return content(text.File(), content::upperCased, text.Locked());
}

content AsLowercase(const content& text) {
    return content(text.File(), content::lowerCased, text.Locked());
}

integer byte_of(const integer& index, Of, const file& source) {
    // Has to come before the cast, which would turn -1 into the largest 64-bit offset. Index 0 is
    // the first byte.
    if (index.Value() < 0) throw NoSuchObject();
    const auto offset = static_cast<std::uint64_t>(index.Value());
    // Judged on the open file, not on the status taken before: a kernel file states fewer bytes
    // than it holds (often none), and a file may have grown since.
    const FileReadingPath path(source.Location(), false);
    FileReader reader;
    reader.Start(path, offset);
    // Nothing is left to read when the offset is at or past the end: in a file of five bytes,
    // index 4 is the last with a value.
    if (!reader.Unfinished()) throw NoSuchObject();
    std::uint8_t byte = 0;
    try {
        reader >> Data(&byte, 1);
    } catch (const EndOfFileError&) {
        // The end may show only when the read is tried; that too means there is no such byte, not
        // a failure to read.
        throw NoSuchObject();
    }
    return integer(byte);
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const content& text) {
    return fingerprinter << text.File();
}

namespace {

using FC = FingerprintingChoice;

const Type<content, FC::fingerprinted> contentType;
const RelationContains<content, inspector_string> contains(DependsOnlyOnParameters, &Contains);
const Prop contentOf("content", "contents", &content_of, DependsOnlyOnParameters);
const Cast<content, content> uppercase("uppercase", &AsUppercase, DependsOnlyOnParameters);
const Cast<content, content> lowercase("lowercase", &AsLowercase, DependsOnlyOnParameters);
const Prop byteOf("byte", "bytes", &byte_of, DependsOnlyOnParameters);
const Prop lockedContentOf("locked content", "locked contents", &locked_content_of,
                           DependsOnlyOnParameters);

} // namespace
