// Relevance strings from and to the UTF-8 bytes that system readers give, taken as they are.
#pragma once

#include "relevance/engine/registry/InspectorString.h"

#include <string>

inspector_string UTF8String(const std::string& utf8);
std::string UTF8Bytes(const inspector_string& text);
