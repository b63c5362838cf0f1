// InspectorFamilyMark: every inspector family (each library of types and inspectors that
// registers itself from static objects) carries one mark, made by the build, that records the
// family's name when the program starts. A program that must answer the whole language compares
// the families marked with those it was built to link, so that a family dropped from its link
// is a reported error instead of properties that fail to bind.
#pragma once

#include <string>
#include <vector>

class InspectorFamilyMark {
public:
    // Records `family` (a static text) as linked. For static objects only.
    explicit InspectorFamilyMark(const char* family);
};

// The names of the families whose marks the program holds, sorted.
std::vector<std::string> LinkedInspectorFamilies();
// The names in the comma-separated `expected` that no mark records, in their order.
std::vector<std::string> MissingInspectorFamilies(const std::string& expected);
