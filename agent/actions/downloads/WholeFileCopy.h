// CopyFileWhole: a copy that appears under its name only whole. The bytes go to a uniquely named
// temporary file beside the destination, which takes the destination's name (replacing a file
// there) in one step once it holds as many bytes as the source. A reader of the destination
// finds the old file or the whole copy, never a part; a copy that fails (a full disk) leaves
// nothing behind. Used where a file is known by its name alone afterwards: the download cache
// and the target files of an action.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"

// The copy holds another number of bytes than its source had when the copy began (the source
// changed meanwhile).
class CopiedFileIncomplete : public DebuggableException {};

// Throws the file errors of reading, writing and renaming, or CopiedFileIncomplete; the
// destination is then as it was.
void CopyFileWhole(const FileLocation& source, const FileLocation& destination);
