// The reports the program sends the agent about Xt warnings: every warning while the font set
// lacks character sets (error code 1, with the sets named), and the missing font that ends the
// program (error code 1). The names come from Xt in the local 8-bit encoding; a null or empty
// class counts as none.
#pragma once

#include "agent/ui/messages/UIToClientMessages.h"

#include <string>
#include <vector>

// "{name} ({class}) ( missing charsets: {set} {set} )"; without a class only the name.
ClientUIErrorMessage MissingCharSetWarning(const char* name, const char* warningClass,
                                           const std::vector<std::string>& missingCharSets);
// "{name} ({class})"; without a class only the name.
ClientUIErrorMessage NoFontError(const char* name, const char* warningClass);
