// The version of the ICU library the process runs with.
#pragma once

#include <string>

// ICU's version as dotted text, for example "72.1".
std::string GetICUVersion();
