// Test support: evaluates relevance text end to end, through the public evaluation functions,
// and renders the outcome as one line: the values as strings joined by "; " (tuples as their
// members joined by ", "), "<none>" for no value, or "<phase>: <exception class>" for a failure
// ("parse", "bind" or "evaluate").
#pragma once

#include <string>

class InspectorContext;

std::string RelevanceAnswer(const std::string& text, const InspectorContext* context = nullptr);
// The result type's name of text that binds, or the failure as above.
std::string RelevanceType(const std::string& text, const InspectorContext* context = nullptr);
