// CachedCharacterSet: an open CharacterSet for a set's name and invalid-character action, kept
// by the calling thread for the next call with the same name and action, so that converting many
// short texts (a line, an answer) does not open an ICU converter for each. ICU converters hold
// conversion state and must not be shared between threads: each thread keeps its own few.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/charset/CharacterSet.h"

// The thread's converter for `name` with `action`, stopping on malformed input (as
// CharacterSet(name, action, true)); opened on first use, throwing as that constructor throws,
// and then nothing is kept. The empty name, ICU's default converter, which follows the process
// locale, is opened afresh every time. The reference stays valid while the thread makes no more
// than one further call: the set returned last is never the one replaced, so a conversion
// through it may itself ask for another set.
const CharacterSet& CachedCharacterSet(ConstData name, CharacterSet::InvalidCharacterAction action);
