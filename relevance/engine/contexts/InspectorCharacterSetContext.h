// InspectorCharacterSetContext: the character sets the host converts with. A record of optional
// operations; each name is an IANA character-set name.
#pragma once

#include <list>
#include <string>

class InspectorCharacterSetContext {
public:
    virtual ~InspectorCharacterSetContext() = default;

    // The set of the reports the host sends.
    void (*GetReportSetName)(std::string& name) = nullptr;
    // The set of the content the host receives.
    void (*GetZqvSetName)(std::string& name) = nullptr;
    // The host's local set.
    void (*GetLocalSetName)(std::string& name) = nullptr;
    // Every set the host can convert.
    void (*GetIANACharacterSets)(std::list<std::string>& names) = nullptr;
};
