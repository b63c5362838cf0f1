// The prefetch plug-ins banned in this run of the agent: a plug-in that runs past its time-out is
// added by its file name and the digest of its file, and stays banned until the agent restarts.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/CopiedUString.h"

#include <list>
#include <string_view>

// Adds the plug-in `name` with the default non-security digest of the file at `location` (no
// digest when the file cannot be hashed); answers whether the digest is known.
bool AddToBlackList(const FileLocation& location, const UStringRef<UTF8>& name);

// Whether `program` is banned: a plug-in of that name (ASCII case ignored), or one whose digest
// equals that of the file `program` names (two unknown digests are equal).
bool BlackListed(std::string_view program);

// Replaces the list's contents with one text per banned plug-in, in the order they were added:
// the name, and when its digest is known, a blank, "sha256", ": " and the digest in hexadecimal.
void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins);

// Forgets every banned plug-in.
void ClearBlackListForTesting();
