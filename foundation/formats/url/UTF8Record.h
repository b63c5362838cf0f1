// The UTF-8 record: the tiny length-prefixed form in which small state files store one text.
//
//     "[" | count (4 bytes, big-endian) | "]" | text (count - 1 bytes) | 00
//
// The count covers the text and its terminating 00 and is at most 1023, so a text holds at most
// 1022 bytes. A record may be followed by other data; a reader consumes exactly one record.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

// The largest count a record may hold.
inline constexpr std::uint32_t maximumUTF8RecordCount = 1023;

// Writes the record of `text` with five writes. A text of 1023 bytes or more throws FormatError
// and writes nothing.
void WriteUTF8File(const UStringRef<UTF8>& text, DataWriter& out);
// Reads one record and returns its text (not validated as UTF-8). Throws FormatError for a
// missing "[" or "]" or a count above 1023; a reader that ends early throws its own error.
AutoUString<UTF8> ReadUTF8File(DataReader& in);

// The file forms: the whole file is one record. Writing goes to a new file beside `location`
// that then replaces it (readable and writable by the owner only), so a failed write leaves the
// old file as it was. A failed open, read or write throws a FileIOError kind; a file shorter than
// its record throws EndOfFileError.
void WriteUTF8File(const UStringRef<UTF8>& text, const FileLocation& location);
AutoUString<UTF8> ReadUTF8File(const FileLocation& location);
