// The process-wide encoding labels: the content exchange character set (the set the deployment's
// content is written in, "zqv"), the local character set of the computer's locale, and UTF-8.
// Until InitializeEncoding runs, the content exchange and local labels are "US-ASCII". The labels
// are written only by InitializeEncoding, early in start-up on the main thread, and read freely
// afterwards. Also here: views that relabel text without converting it, valid only where the
// bytes need no conversion, and the fixed set of windows code-page names.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <set>
#include <string>

// Fixes the labels. The content exchange label becomes the standard name of the set `zqvName`
// names ("" names ICU's default converter), or that of ICU's default converter when the name
// cannot be opened. The local label becomes the standard name of ICU's default converter (where
// ICU takes every locale as UTF-8, of the LC_CTYPE locale's code set instead); with
// `overrideToUTF8`, when the locale "en_US.UTF-8" can be set for the process, it becomes "utf-8".
// Never throws for a bad name.
void InitializeEncoding(const std::string& zqvName, bool overrideToUTF8);

// Puts the content exchange and local labels back, when it ends, as they were when it was made:
// for code that calls InitializeEncoding but must leave the process as it found it (tests that
// share a process).
class SavedEncodingLabels {
public:
    SavedEncodingLabels();
    ~SavedEncodingLabels();
    SavedEncodingLabels(const SavedEncodingLabels&) = delete;
    SavedEncodingLabels& operator=(const SavedEncodingLabels&) = delete;

private:
    std::string zqv;
    std::string local;
};

const std::string& GetZQVEncodingName();
const std::string& GetLocalEncodingName();
const std::string& GetUTF8EncodingName();
const IANANamedTextEncoding& GetZQVNamedTextEncoding();
const IANANamedTextEncoding& GetLocalEncoding();
const IANANamedTextEncoding& GetUTF8Encoding();
// Whether the local label names UTF-8, so that a conversion from UTF-8 into the local set is a
// copy of the bytes. Cheap: decided when the label is set.
bool LocalEncodingIsUTF8();

// Whether `name` is one of the windows code-page names "windows-874", "windows-932",
// "windows-936", "windows-949", "windows-950" and "windows-1250" .. "windows-1258" (exact,
// case-sensitive).
bool IsValidEncoding(const UStringRef<UTF8>& name);
// Replaces `out` with those names.
void GetValidEncodings(std::set<CopiedUString<UTF8>>& out);

// True when no byte of begin .. end has its top bit set (an empty range is true).
bool Local8BitPointersWrapUSAscii(const char* begin, const char* end);

// The same bytes under another label, without conversion. Each is allowed only when the bytes
// need no conversion: the local set (or `label`) is UTF-8 or the text is pure US-ASCII. Otherwise
// MakeLocal8BitRef and MakeUTF8Ref throw LocalNotIANAUTF8Encoding and MakeNamed8BitRef throws
// NamedNotIANAUTF8Encoding.
UStringRef<IANANamedTextEncoding> MakeNamed8BitRef(const UStringRef<UTF8>& text,
                                                   const IANANamedTextEncoding& label);
UStringRef<Local8Bit> MakeLocal8BitRef(const UStringRef<UTF8>& text);
UStringRef<UTF8> MakeUTF8Ref(const UStringRef<Local8Bit>& text);
