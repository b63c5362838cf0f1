// A second module's views of the relay-control vocabulary, for comparison with the test's own.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <string>

namespace VocabularyTesting {

// This module's view of the constant named `name`; an empty view for an unknown name.
UStringRef<UTF8> OtherModuleView(const std::string& name);
// A text that this module copied from cREQUESTTYPE_STRING during its static initialisation.
const std::string& CopiedAtStart();

} // namespace VocabularyTesting
