// The relevance values of the service management facility: "smf" (the repository, holding
// nothing), "smf service" (a live handle on one service of the local scope) and "smf fmri" (an
// FMRI text). A service value reads the repository afresh on every question and caches nothing;
// its copies share one library object.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/solaris/scf/SolSCF.h"

#include <cstdint>
#include <string>
#include <utility>

// A relevance string of repository text, taken as UTF-8 and brought to NFC.
inspector_string SMFText(const std::string& bytes);
// The bytes of a relevance string used as a repository name; NoSuchObject when they hold a NUL,
// which no repository name has.
std::string SMFName(const inspector_string& key);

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

class smf_instance {
public:
    static constexpr const char* inspectorTypeName = "smf instance";
    static constexpr const char* s_typeName = inspectorTypeName;
    explicit smf_instance(SharingPtr<SolSCF::Instance>& wrapper) { instance.swap(wrapper); }
    SharingPtr<SolSCF::Instance> instance;
};

class smf_property_group {
public:
    static constexpr const char* inspectorTypeName = "smf property group";
    static constexpr const char* s_typeName = inspectorTypeName;
    explicit smf_property_group(SharingPtr<SolSCF::PropertyGroup>& wrapper) { group.swap(wrapper); }
    // A group read from a snapshot level, which remembers its snapshot.
    smf_property_group(SharingPtr<SolSCF::PropertyGroup>& wrapper,
                       const SharingPtr<SolSCF::Snapshot>& from)
        : snapshot(from) {
        group.swap(wrapper);
    }
    SharingPtr<SolSCF::PropertyGroup> group;
    SharingPtr<SolSCF::Snapshot> snapshot;
};

class smf_snapshot {
public:
    static constexpr const char* inspectorTypeName = "smf snapshot";
    static constexpr const char* s_typeName = inspectorTypeName;
    // Takes the wrapper over; the parts are determined when first asked for.
    explicit smf_snapshot(SharingPtr<SolSCF::Snapshot>& wrapper) { snapshot.swap(wrapper); }

    // Reads the first two levels once: the instance level, then the service level.
    void initParts() const;
    // The level, or NoSuchObject when the snapshot has none there.
    SharingPtr<SolSCF::Snaplevel> getInstanceSnaplevel() const;
    SharingPtr<SolSCF::Snaplevel> getServiceSnaplevel() const;

    SharingPtr<SolSCF::Snapshot> snapshot;

private:
    mutable SharingPtr<SolSCF::Snaplevel> instanceLevel;
    mutable SharingPtr<SolSCF::Snaplevel> serviceLevel;
    mutable bool partsDetermined = false;
};

class smf_snapshot_part {
public:
    static constexpr const char* inspectorTypeName = "smf snapshot part";
    static constexpr const char* s_typeName = inspectorTypeName;
    smf_snapshot_part(SharingPtr<SolSCF::Snaplevel>& wrapper,
                      const SharingPtr<SolSCF::Snapshot>& from)
        : snapshot(from) {
        level.swap(wrapper);
    }
    SharingPtr<SolSCF::Snapshot> snapshot;
    SharingPtr<SolSCF::Snaplevel> level;
};

class smf_property {
public:
    static constexpr const char* inspectorTypeName = "smf property";
    static constexpr const char* s_typeName = inspectorTypeName;
    explicit smf_property(SharingPtr<SolSCF::Property>& wrapper) { property.swap(wrapper); }
    SharingPtr<SolSCF::Property> property;
};

class smf_value {
public:
    static constexpr const char* inspectorTypeName = "smf value";
    static constexpr const char* s_typeName = inspectorTypeName;
    // Reads the value's type (ValueTypeError when invalid), then takes the wrapper over.
    explicit smf_value(SharingPtr<SolSCF::Value>& wrapper) : type(SolSCF::getType(*wrapper)) {
        value.swap(wrapper);
    }
    SharingPtr<SolSCF::Value> value;
    scf_type_t type;
};

class smf_time {
public:
    static constexpr const char* inspectorTypeName = "smf time";
    static constexpr const char* s_typeName = inspectorTypeName;
    // "7 seconds 5 nanoseconds": both numbers in decimal with their signs.
    static std::string toString(std::int64_t seconds, std::int32_t nanoseconds);
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
};

// Walks the children of one parent value: each child a new library object under the walk's
// scope, handed out as the relevance value V; NoSuchObject at the end.
template <class Traits, class V>
class SMFChildIterator : public SolSCF::IteratorWrapper<Traits> {
public:
    V Start(const SharingPtr<typename Traits::Parent>& parent) {
        this->init(parent->localScope(), parent, true);
        return Step();
    }
    V Step() {
        auto child = Traits::Child::create(this->scope_, true);
        if (!this->next(*child)) throw NoSuchObject();
        return V(child);
    }
};

// A child looked up by name under the parent's scope; NoSuchObject when absent.
template <class Child, class Parent>
SharingPtr<Child> SMFNamedChild(const SharingPtr<Parent>& parent, const inspector_string& key,
                                bool (*lookup)(const Parent&, const char*, Child&)) {
    const std::string name = SMFName(key);
    auto child = Child::create(parent->localScope(), true);
    if (lookup(*parent, name.c_str(), *child)) throw NoSuchObject();
    return child;
}
