// Joining a folder's location and a name, and refusing the empty location: the two pieces of
// the location algebra that the file operations and directory loops need beyond the location
// value itself (foundation/filelocation).
#pragma once

#include "foundation/filelocation/FileLocation.h"
#include "foundation/text/UStringRef.h"

// The location of `name` inside `parent`. Leading and trailing '/' of the name are dropped
// (inner ones stay, so the name may be a relative sub-path); an empty name gives the parent
// itself. A UTF-8 parent gives a UTF-8 child that carries the parent's encoding; a binary
// parent gives a binary child. The empty parent throws EmptyFileLocationError.
//   "/var/tmp" + "x" -> "/var/tmp/x"    "/" + "/x/" -> "/x"    "/a" + "b/c" -> "/a/b/c"
FileLocation ChildLocation(const FileLocation& parent, const UStringRef<UTF8>& name);

// Throws EmptyFileLocationError for the empty location; nothing otherwise.
void RequireNonEmpty(const FileLocation& location);
