// "file content": a file's text to be searched line by line with "contains", as stored or
// case-folded ("uppercase", "lowercase"); and single bytes of a file by offset. The search reads
// the file through one 32768-byte buffer in the encoding attached to the file's location (else
// the local one), stops at the first matching line and never matches across a line ending.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class content {
public:
    static constexpr const char* inspectorTypeName = "file content";

    enum CaseMode : std::int32_t { asStored = 0, lowerCased = 1, upperCased = 2 };

    content(const file& source, CaseMode caseMode, bool locked)
        : file_(source), caseMode_(caseMode), locked_(locked) {}

    const file& File() const noexcept { return file_; }
    CaseMode Case() const noexcept { return caseMode_; }
    bool Locked() const noexcept { return locked_; }

private:
    file file_;
    CaseMode caseMode_;
    bool locked_;
};

// The longest text that "contains" looks for, and the size of its line buffer.
inline constexpr std::size_t contentLineBufferSize = 32768;

// True at once for ""; NoSuchObject for a text longer than the buffer; otherwise whether a line
// of the file (with its ending), case-folded as the content says, holds the text. Errors of
// opening, reading or converting the file propagate.
boolean Contains(const content& text, const inspector_string& pattern);
content content_of(Of, const file& source);
content locked_content_of(Of, const file& source);
content AsUppercase(const content& text);
content AsLowercase(const content& text);
// The byte at `index` as 0 to 255; NoSuchObject for a negative index and one at or beyond the
// file's size.
integer byte_of(const integer& index, Of, const file& source);

// A content's fingerprint is its file's.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const content& text);
