// The failures of reading a site file list and of its per-file metadata records.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/errors/ExceptionPL.h"

// A leaf of a file list is neither a directory document nor a signed one.
class NotAFileList : public DebuggableException {};

// A "hashinfo" or "agent-hashinfo" value that is not an algorithm name and a digest.
class BadHashInfo : public DebuggableException {};

// A decrypted per-file metadata record that cannot be read; the message says why.
class InvalidSTDFileMetadata : public ExceptionPL {
public:
    explicit InvalidSTDFileMetadata(const char* reason);
};

// An index at or past the end of a sequence.
class IndexError : public DebuggableException {};
