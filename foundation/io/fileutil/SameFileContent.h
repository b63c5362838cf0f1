// SameFileContent: whether two files hold the same bytes.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

// True when both files hold the same bytes, or when neither can be found (nothing there, or a
// dangling link); false when only one can. Files of different sizes differ without being read;
// two empty files are equal without being opened. Never throws: any failure on the way (a file
// that cannot be looked up, opened or read) gives false.
bool SameFileContent(const FileLocation& a, const FileLocation& b) noexcept;
