// The relevance values of the service management facility: "smf" (the repository, holding
// nothing), "smf service" (a live handle on one service of the local scope) and "smf fmri" (an
// FMRI text). A service value reads the repository afresh on every question and caches nothing;
// its copies share one library object.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/solaris/scf/SolSCF.h"

#include <string>
#include <utility>

class smf {
public:
    static constexpr const char* inspectorTypeName = "smf";
    static constexpr const char* s_typeName = inspectorTypeName;
};

class smf_service {
public:
    static constexpr const char* inspectorTypeName = "smf service";
    static constexpr const char* s_typeName = inspectorTypeName;

    // Takes the wrapper over; the caller's pointer is left empty.
    explicit smf_service(SharingPtr<SolSCF::Service>& wrapper) { service.swap(wrapper); }

    SharingPtr<SolSCF::Service> service;
};

class smf_fmri {
public:
    static constexpr const char* inspectorTypeName = "smf fmri";
    static constexpr const char* s_typeName = inspectorTypeName;

    // Takes the text over; the caller's text is left empty.
    explicit smf_fmri(std::string& text) { fmri.swap(text); }

    std::string fmri;
};

// A relevance string of repository text, taken as UTF-8 and brought to NFC.
inspector_string SMFText(const std::string& bytes);
// The bytes of a relevance string used as a repository name; NoSuchObject when they hold a NUL,
// which no repository name has.
std::string SMFName(const inspector_string& key);
