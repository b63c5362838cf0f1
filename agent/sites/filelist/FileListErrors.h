// The failures of reading a site file list and of its per-file metadata records.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <string>

// A leaf of a file list is neither a directory document nor a signed one.
class NotAFileList : public DebuggableException {};

// A "hashinfo" or "agent-hashinfo" value that is not an algorithm name and a digest.
class BadHashInfo : public DebuggableException {};

// A decrypted per-file metadata record that cannot be read; the message says why.
class InvalidSTDFileMetadata : public ExceptionPL {
public:
    explicit InvalidSTDFileMetadata(const char* reason);
};

// A list that names a file the agent keeps by something other than one plain file name, or
// names one such file twice; the message names the entry ("\"sub/x\" is not a plain file name").
class BadFileListEntry : public ExceptionPL {
public:
    explicit BadFileListEntry(const std::string& reason);
};

// Throws BadFileListEntry unless `name` is one plain file name: not empty, not "." or "..", and
// without "/", "\\" or a NUL byte.
void RequirePlainFileName(const UStringRef<UTF8>& name);
// The name as a message shows it: between double quotes, control bytes and "%" percent-encoded.
std::string QuotedEntryName(const UStringRef<UTF8>& name);

// An index at or past the end of a sequence.
class IndexError : public DebuggableException {};
