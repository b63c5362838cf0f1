// Finding a named field in a received head: exact byte comparison, and a match counts only at
// the start of the head or right after a CR or LF, so that "host:" is not found inside
// "x-host:".
#pragma once

#include "foundation/core/textview/UStringRef.h"

// Where `key` first begins a line of `head`; null when it begins none (or is empty).
const UTF8::Unit* FindAtLineStart(const UStringRef<UTF8>& head, const UStringRef<UTF8>& key);
