// The one rule that turns an operating-system error number into a file-error class. The rule
// differs a little with the kind of object that failed (a write that finds EEXIST is a
// FileExistsError, an open that finds it a plain FileIOError), so each caller names its mapping.
// Every mapping does nothing for the code 0 and otherwise throws the chosen class with the
// location and the code.
#pragma once

#include <cerrno>

class FileLocation;

enum class FileErrorMapping {
    // Opening for reading, and ThrowFileError for every other file operation.
    Path,
    // Opening, flushing and sizing a file for writing.
    WritingPath,
    // Seeking and writing through a file writer.
    Writer,
    // Seeking and reading through a file reader.
    Reader,
};

// The code with which a reader reports that a read ended before its range was filled; the
// reader's mapping turns it into EndOfFileError. It is the host's EMSGSIZE, the number the
// system has always used for this, so that the message shows a system text for it.
inline constexpr int endOfFileCode = EMSGSIZE;

// Throws the class that `mapping` chooses for `code`, naming `location`; returns for code 0.
void ThrowFileError(FileErrorMapping mapping, const FileLocation& location, int code);

// The general mapping, for the file operations and the file items.
void ThrowFileError(const FileLocation& location, int code);
