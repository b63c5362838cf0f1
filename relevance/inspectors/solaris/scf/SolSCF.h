// SolSCF: owners of the service configuration library's objects. One process-wide library handle
// is bound while any scope, object or iterator is alive (Handle counts its users); a LocalScope
// opens the repository's local scope through it; ObjWrapper owns one library object of a kind
// named by its traits; IteratorWrapper walks the children of one parent. The free functions read
// one fact each or look one child or parent up; every failed call raises the exception of that
// call (SolSCFErrors.h), and lookups report absence by returning true.
#pragma once

#include "foundation/core/threads/SharingPtr.h"
#include "platform/scf/UnixSCF.h"
#include "relevance/inspectors/solaris/binding/SCF_API.h"
#include "relevance/inspectors/solaris/scf/SolSCFErrors.h"

#include <cstdint>
#include <string>

namespace SolSCF {

class Handle {
public:
    Handle();
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    static SharingPtr<Handle> create();

    // The library handle, null when none is bound, and the number of live Handle objects. Both
    // are read and changed under SCF_API::Lock().
    static scf_handle_t* s_handle;
    static unsigned s_refcount;
};

class LocalScope {
public:
    using Object = scf_scope_t;

    // With `init` false the scope is left uninitialised.
    static SharingPtr<LocalScope> create(bool init);
    ~LocalScope();
    LocalScope(const LocalScope&) = delete;
    LocalScope& operator=(const LocalScope&) = delete;

    void init();
    void uninit();
    scf_scope_t* object() const { return scope; }

private:
    LocalScope() = default;
    scf_scope_t* scope = nullptr;
    SharingPtr<Handle> handle;
};

#define ZEL_SCF_OBJECT_TRAITS(Traits, Type, kind, Failure)                                         \
    struct Traits {                                                                                \
        using Object = Type;                                                                       \
        using CreateError = Failure;                                                               \
        static constexpr SCF_API::SymIndex createSym = SCF_API::kind##_create;                     \
        static constexpr SCF_API::SymIndex destroySym = SCF_API::kind##_destroy;                   \
    };
ZEL_SCF_OBJECT_TRAITS(ServiceTraits, scf_service_t, service, ServiceCreateError)
ZEL_SCF_OBJECT_TRAITS(InstanceTraits, scf_instance_t, instance, InstanceCreateError)
ZEL_SCF_OBJECT_TRAITS(PropertyGroupTraits, scf_propertygroup_t, pg, PropertyGroupCreateError)
ZEL_SCF_OBJECT_TRAITS(SnapshotTraits, scf_snapshot_t, snapshot, SnapshotCreateError)
ZEL_SCF_OBJECT_TRAITS(SnaplevelTraits, scf_snaplevel_t, snaplevel, SnaplevelCreateError)
ZEL_SCF_OBJECT_TRAITS(PropertyTraits, scf_property_t, property, PropertyCreateError)
ZEL_SCF_OBJECT_TRAITS(ValueTraits, scf_value_t, value, ValueCreateError)
#undef ZEL_SCF_OBJECT_TRAITS

template <class Traits>
class ObjWrapper {
public:
    using Object = typename Traits::Object;

    // A wrapper under `scope`; with `createObject` the library object is made at once.
    static SharingPtr<ObjWrapper> create(const SharingPtr<LocalScope>& scope, bool createObject) {
        SharingPtr<ObjWrapper> wrapper(new ObjWrapper(scope));
        if (createObject) {
            const SCF_API& api = SCF_API::the();
            wrapper->obj = api.fn<Object* (*)(scf_handle_t*)>(Traits::createSym)(Handle::s_handle);
            if (wrapper->obj == nullptr) PlatformError::throwOne<typename Traits::CreateError>();
        }
        return wrapper;
    }
    ~ObjWrapper() { uninit(); }
    ObjWrapper(const ObjWrapper&) = delete;
    ObjWrapper& operator=(const ObjWrapper&) = delete;

    void uninit() {
        if (obj != nullptr)
            SCF_API::the().fn<void (*)(Object*)>(Traits::destroySym)(std::exchange(obj, nullptr));
        scope = SharingPtr<LocalScope>();
    }
    Object* object() const { return obj; }
    const SharingPtr<LocalScope>& localScope() const { return scope; }

private:
    explicit ObjWrapper(SharingPtr<LocalScope> s) : scope(std::move(s)) {}
    Object* obj = nullptr;
    SharingPtr<LocalScope> scope;
};

using Service = ObjWrapper<ServiceTraits>;
using Instance = ObjWrapper<InstanceTraits>;
using PropertyGroup = ObjWrapper<PropertyGroupTraits>;
using Snapshot = ObjWrapper<SnapshotTraits>;
using Snaplevel = ObjWrapper<SnaplevelTraits>;
using Property = ObjWrapper<PropertyTraits>;
using Value = ObjWrapper<ValueTraits>;

class IteratorHelper {
public:
    enum State : std::int32_t { unset = 0, failed = 1, ready = 2, running = 3 };

    IteratorHelper() = default;
    ~IteratorHelper() { uninit(); }
    IteratorHelper(const IteratorHelper&) = delete;
    IteratorHelper& operator=(const IteratorHelper&) = delete;

    void init(const SharingPtr<LocalScope>& scope);
    void uninit();
    State state() const { return state_; }

protected:
    // Before a (re)start: misuse raises InspectorInternalError; a running walk is reset.
    void checkBeforeStart();
    // Before a step: misuse raises InspectorInternalError; true when the walk must be started.
    bool needsStart() const;
    // Records the outcome of the start; false when it failed.
    bool started(int result);

    SharingPtr<LocalScope> scope_;
    scf_iter_t* iter = nullptr;
    State state_ = unset;
};

#define ZEL_SCF_ITERATOR_TRAITS(Traits, ParentType, ChildType, start, step, StartFailure,          \
                                StepFailure)                                                       \
    struct Traits {                                                                                \
        using Parent = ParentType;                                                                 \
        using Child = ChildType;                                                                   \
        using StartError = StartFailure;                                                           \
        using StepError = StepFailure;                                                             \
        static constexpr SCF_API::SymIndex startSym = SCF_API::start;                              \
        static constexpr SCF_API::SymIndex stepSym = SCF_API::step;                                \
    };
ZEL_SCF_ITERATOR_TRAITS(ServiceIteratorTraits, LocalScope, Service, iter_scope_services,
                        iter_next_service, IterScopeServicesError, IterNextServiceError)
ZEL_SCF_ITERATOR_TRAITS(InstanceOfServiceIteratorTraits, Service, Instance, iter_service_instances,
                        iter_next_instance, IterServiceInstancesError, IterNextInstanceError)
ZEL_SCF_ITERATOR_TRAITS(PropertyGroupOfServiceIteratorTraits, Service, PropertyGroup,
                        iter_service_pgs, iter_next_pg, IterServicePGsError, IterNextPGError)
ZEL_SCF_ITERATOR_TRAITS(PropertyGroupOfInstanceIteratorTraits, Instance, PropertyGroup,
                        iter_instance_pgs, iter_next_pg, IterInstancePGsError, IterNextPGError)
ZEL_SCF_ITERATOR_TRAITS(SnapshotOfInstanceIteratorTraits, Instance, Snapshot,
                        iter_instance_snapshots, iter_next_snapshot, IterInstanceSnapshotsError,
                        IterNextSnapshotError)
ZEL_SCF_ITERATOR_TRAITS(PropertyGroupOfSnaplevelIteratorTraits, Snaplevel, PropertyGroup,
                        iter_snaplevel_pgs, iter_next_pg, IterSnaplevelPGsError, IterNextPGError)
ZEL_SCF_ITERATOR_TRAITS(PropertyOfPropertyGroupIteratorTraits, PropertyGroup, Property,
                        iter_pg_properties, iter_next_property, IterPGPropertiesError,
                        IterNextPropertyError)
ZEL_SCF_ITERATOR_TRAITS(ValueOfPropertyIteratorTraits, Property, Value, iter_property_values,
                        iter_next_value, IterPropertyValuesError, IterNextValueError)
#undef ZEL_SCF_ITERATOR_TRAITS

template <class Traits>
class IteratorWrapper : public IteratorHelper {
public:
    using Parent = typename Traits::Parent;
    using Child = typename Traits::Child;

    ~IteratorWrapper() { parent_ = SharingPtr<Parent>(); }

    void init(const SharingPtr<LocalScope>& scope, const SharingPtr<Parent>& parent, bool start) {
        IteratorHelper::init(scope);
        parent_ = parent;
        if (!start) return;
        checkBeforeStart();
        this->start();
    }

    // Fills `child` with the next child; false at the end of the walk.
    bool next(Child& child) {
        if (needsStart()) start();
        using Step = int (*)(scf_iter_t*, typename Child::Object*);
        const int result = SCF_API::the().fn<Step>(Traits::stepSym)(iter, child.object());
        if (result == 1) return true;
        if (result == 0) return false;
        state_ = failed;
        PlatformError::throwOne<typename Traits::StepError>();
    }

private:
    void start() {
        using Start = int (*)(scf_iter_t*, const typename Parent::Object*);
        if (!started(SCF_API::the().fn<Start>(Traits::startSym)(iter, parent_->object())))
            PlatformError::throwOne<typename Traits::StartError>();
    }
    SharingPtr<Parent> parent_;
};

// Texts.
std::string getName(const Service& service);
std::string getName(const Instance& instance);
std::string getName(const Snapshot& snapshot);
std::string getName(const PropertyGroup& group);
std::string getName(const Property& property);
std::string getType(const PropertyGroup& group);
std::string getFMRI(const Service& service);
std::string getFMRI(const Instance& instance);
std::string getFMRI(const PropertyGroup& group);
std::string getFMRI(const Property& property);
std::string getAString(const Value& value);
std::string getUString(const Value& value);

// Facts.
std::uint32_t getFlags(const PropertyGroup& group);
scf_type_t getType(const Property& property);
scf_type_t getType(const Value& value);
bool getBoolean(const Value& value);
std::uint64_t getCount(const Value& value);
std::int64_t getInteger(const Value& value);
void getTime(const Value& value, std::int64_t& seconds, std::int32_t& nanoseconds);
void getParent(const Instance& instance, Service& service);
void getParent(const Snapshot& snapshot, Instance& instance);
void getValue(const Property& property, Value& value);
scf_type_t getBaseType(scf_type_t type);

// Lookups: true when there is no such object; `out` is filled otherwise.
bool getNamedService(const LocalScope& scope, const char* name, Service& out);
bool getNamedInstance(const Service& service, const char* name, Instance& out);
bool getNamedPG(const Service& service, const char* name, PropertyGroup& out);
bool getNamedPG(const Instance& instance, const char* name, PropertyGroup& out);
bool getNamedPG(const Snaplevel& level, const char* name, PropertyGroup& out);
bool getNamedSnapshot(const Instance& instance, const char* name, Snapshot& out);
bool getNamedProperty(const PropertyGroup& group, const char* name, Property& out);
bool getParentService(const PropertyGroup& group, Service& out);
bool getParentInstance(const PropertyGroup& group, Instance& out);
bool getParentSnaplevel(const PropertyGroup& group, Snaplevel& out);
bool getBaseSnaplevel(const Snapshot& snapshot, Snaplevel& out);
bool getNextSnaplevel(const Snaplevel& level, Snaplevel& out);
// True when the group's parent is of that kind.
bool hasParentService(const PropertyGroup& group);
bool hasParentInstance(const PropertyGroup& group);
bool hasParentSnaplevel(const PropertyGroup& group);

// "SCF_TYPE_BOOLEAN" and so on; "UNKNOWN" for a number the library does not define.
const char* typeAsString(scf_type_t type);

} // namespace SolSCF
