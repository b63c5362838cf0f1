// The copies of a masthead that a site keeps in its data folder: the masthead copy and the
// alternate copy, both replaced by a new masthead file as a whole.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

// Replaces both masthead copies in the site data folder `dataFolder` by the bytes of `masthead`.
// Each copy is written beside its place and renamed over it, so that a reader finds the old copy
// or the new one, never a part or none. Throws the file layer's errors; a copy that could not be
// written stays as it was.
void ReplaceSiteMastheadCopies(const FileLocation& masthead, const FileLocation& dataFolder);
