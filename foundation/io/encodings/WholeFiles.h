// Whole-file text operations: a file read into UTF-8 text from a named encoding (a byte-order
// mark at its start overrides the encoding), into local 8-bit text or into raw bytes; and bytes or
// text written as the whole content of a file.
//
// File errors (a missing file, a refused permission) come from the file layer unchanged; a read
// that fails returns nothing.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <string>

// The file's text in UTF-8. The bytes are taken in `encoding` unless the file starts with a
// byte-order mark, whose encoding then applies (the mark itself is dropped). Bytes that are
// invalid in the encoding become the converter's substitution character. An empty file gives the
// empty text; an encoding the converter does not know throws the converter's error.
AutoUString<UTF8> ReadFileIntoUString(const FileLocation& location,
                                      const IANANamedTextEncoding& encoding);
// ReadFileIntoUString, then converted to the local 8-bit encoding (the conversion's error when a
// character has no local form).
std::string ReadFileIntoString(const FileLocation& location, const IANANamedTextEncoding& encoding);
// The file's bytes unchanged.
std::string ReadFileIntoRawString(const FileLocation& location);

// Writes the bytes from position 0 of the open path, then closes it.
void WriteConstDataToFilePath(ConstData bytes, FileWritingPath& path);
// Creates the file, or empties an existing one, and writes the bytes as its whole content.
void WriteConstDataToFile(ConstData bytes, const FileLocation& location);

// The same for strings, their bytes written unchanged (no byte-order mark is added).
void WriteStringToFile(const std::string& bytes, FileWritingPath& path);
void WriteStringToFile(const std::string& bytes, const FileLocation& location);
void WriteUStringToFile(const UStringRef<UTF8>& text, FileWritingPath& path);
void WriteUStringToFile(const UStringRef<UTF8>& text, const FileLocation& location);
void WriteLStringToFile(const UStringRef<Local8Bit>& text, FileWritingPath& path);
void WriteLStringToFile(const UStringRef<Local8Bit>& text, const FileLocation& location);
void WriteNStringToFile(const UStringRef<IANANamedTextEncoding>& text, FileWritingPath& path);
void WriteNStringToFile(const UStringRef<IANANamedTextEncoding>& text,
                        const FileLocation& location);
