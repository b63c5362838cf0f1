// The deployment's character-set names as its masthead declares them.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <string>

// Reads the masthead file at `masthead` (its signature is not checked: the masthead was verified
// when it was stored) and assigns the raw values of "x-zel-report-charset" to `report` and of
// "x-zel-zqv-charset" to `zqv`, each at most 256 bytes, empty when the header is absent. Throws
// when the file cannot be read or is not a masthead; the names are then left as they were.
void GetEncodingNamesFromMasthead(const FileLocation& masthead, std::string& report,
                                  std::string& zqv);
