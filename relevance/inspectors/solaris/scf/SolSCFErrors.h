// The failures of service configuration library calls: one class per call, carrying the
// library's error code and a message that names the call and, for most calls, gives the
// library's own text for the code. They are no relevance errors (not DebuggableException); the
// library's out-of-memory code becomes std::bad_alloc instead.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/inspectors/solaris/binding/SCF_API.h"

#include <cstdint>
#include <string>

namespace SolSCF {

// A failed call is reported in one step: the caller names the matching class in
// PlatformError::throwOne, which constructs it, lets check() turn out-of-memory into
// std::bad_alloc and throws what is left. The classes made by the macro differ only in the call's
// symbol, whether a code is fetched, and the name in the text. The code is the library's current
// error for the thread, so throwOne has to run on the thread of the failed call and before that
// thread makes another library call. A handler can name one call's class, or PlatformError to take
// them all.
class Error {
public:
    // Keeps the hierarchy polymorphic, so an object held as an Error can be destroyed through the
    // base.
    virtual ~Error() = default;
    // The text is put together during construction, so reading it makes no library call and gives
    // the same result after later failures.
    ConstData Message() const { return ConstData(std::string_view(message)); }

protected:
    // Starts empty and is filled once by PlatformError's constructor; a copied exception takes its
    // own text along.
    std::string message;
};

// Adds the code, the call's symbol and the throwing step. Error has no base class, so a handler
// for std::exception gets the std::bad_alloc from check() but none of these classes.
class PlatformError : public Error {
public:
    // With `fetchCode` the code and its text are the calling thread's current library error;
    // without, the code is 1000 (no error) and the message ends with the call's "()".
    PlatformError(SCF_API::SymIndex index, bool fetchCode, const char* callName);

    // For a class made with `fetchCode` false this is 1000 whatever went wrong, so it tells
    // nothing about the cause there.
    std::int32_t code() const { return code_; }
    // Tells a handler that catches PlatformError which call failed, without taking the message
    // apart.
    SCF_API::SymIndex index() const { return index_; }

    // std::bad_alloc for the library's out-of-memory code; otherwise nothing.
    static void check(const PlatformError& error);

    // Builds the failure of the call just made, checks it and throws it.
    template <class E>
    [[noreturn]] static void throwOne() {
        // The default constructor is what asks the library for the code, so it comes first; the
        // two steps after it only use what it stored.
        E error;
        // Looks at the stored code alone. A class without a code holds 1000 and passes, so a null
        // result from scf_handle_create is thrown as HandleCreateError even if memory was the
        // cause.
        check(error);
        // Thrown with its static type E, so a handler for that one class matches; throwing through
        // a PlatformError reference would slice it to the base.
        throw error;
    }

private:
    // The initialiser is the final value for classes without a code, because the constructor
    // returns before it assigns one.
    std::int32_t code_ = 1000;
    SCF_API::SymIndex index_;
};

// Defines one failure class. The default constructor is required, since throwOne declares `E
// error;` with no arguments. `index` is looked up in SCF_API, while `name` goes into the text
// only, so both have to be given for the same call; the compiler cannot compare them. For example,
// (LimitError, limit, true, "scf_limit") gives index() == SCF_API::limit and a message that begins
// "Error in SCF library call scf_limit(): ".
#define ZEL_SCF_CALL_ERROR(Class, index, fetchCode, name)                                          \
    class Class : public PlatformError {                                                           \
    public:                                                                                        \
        Class() : PlatformError(SCF_API::index, fetchCode, name) {}                                \
    };

// Creation: no code.
ZEL_SCF_CALL_ERROR(HandleCreateError, handle_create, false, "scf_handle_create")
ZEL_SCF_CALL_ERROR(ScopeCreateError, scope_create, false, "scf_scope_create")
ZEL_SCF_CALL_ERROR(IterCreateError, iter_create, false, "scf_iter_create")
ZEL_SCF_CALL_ERROR(ServiceCreateError, service_create, false, "scf_service_create")
ZEL_SCF_CALL_ERROR(InstanceCreateError, instance_create, false, "scf_instance_create")
ZEL_SCF_CALL_ERROR(PropertyGroupCreateError, pg_create, false, "scf_pg_create")
ZEL_SCF_CALL_ERROR(SnapshotCreateError, snapshot_create, false, "scf_snapshot_create")
ZEL_SCF_CALL_ERROR(SnaplevelCreateError, snaplevel_create, false, "scf_snaplevel_create")
ZEL_SCF_CALL_ERROR(PropertyCreateError, property_create, false, "scf_property_create")
ZEL_SCF_CALL_ERROR(ValueCreateError, value_create, false, "scf_value_create")
// Handle.
ZEL_SCF_CALL_ERROR(HandleBindError, handle_bind, true, "scf_handle_bind")
ZEL_SCF_CALL_ERROR(HandleGetScopeError, handle_get_scope, true, "scf_handle_get_scope")
// Iteration starts.
ZEL_SCF_CALL_ERROR(IterScopeServicesError, iter_scope_services, true, "scf_iter_scope_services")
ZEL_SCF_CALL_ERROR(IterServicePGsError, iter_service_pgs, true, "scf_iter_service_pgs")
ZEL_SCF_CALL_ERROR(IterServiceInstancesError, iter_service_instances, true,
                   "scf_iter_service_instances")
ZEL_SCF_CALL_ERROR(IterInstancePGsError, iter_instance_pgs, true, "scf_iter_instance_pgs")
ZEL_SCF_CALL_ERROR(IterInstanceSnapshotsError, iter_instance_snapshots, true,
                   "scf_iter_instance_snapshots")
ZEL_SCF_CALL_ERROR(IterSnaplevelPGsError, iter_snaplevel_pgs, true, "scf_iter_snaplevel_pgs")
ZEL_SCF_CALL_ERROR(IterPGPropertiesError, iter_pg_properties, true, "scf_iter_pg_properties")
ZEL_SCF_CALL_ERROR(IterPropertyValuesError, iter_property_values, true, "scf_iter_property_values")
// Iteration steps.
ZEL_SCF_CALL_ERROR(IterNextServiceError, iter_next_service, true, "scf_iter_next_service")
ZEL_SCF_CALL_ERROR(IterNextPGError, iter_next_pg, true, "scf_iter_next_pg")
ZEL_SCF_CALL_ERROR(IterNextInstanceError, iter_next_instance, true, "scf_iter_next_instance")
ZEL_SCF_CALL_ERROR(IterNextSnapshotError, iter_next_snapshot, true, "scf_iter_next_snapshot")
ZEL_SCF_CALL_ERROR(IterNextPropertyError, iter_next_property, true, "scf_iter_next_property")
ZEL_SCF_CALL_ERROR(IterNextValueError, iter_next_value, true, "scf_iter_next_value")
// Limits.
ZEL_SCF_CALL_ERROR(LimitError, limit, true, "scf_limit")
// Names, flags and types.
ZEL_SCF_CALL_ERROR(ServiceGetNameError, service_get_name, true, "scf_service_get_name")
ZEL_SCF_CALL_ERROR(PGGetNameError, pg_get_name, true, "scf_pg_get_name")
ZEL_SCF_CALL_ERROR(InstanceGetNameError, instance_get_name, true, "scf_instance_get_name")
ZEL_SCF_CALL_ERROR(SnapshotGetNameError, snapshot_get_name, true, "scf_snapshot_get_name")
ZEL_SCF_CALL_ERROR(PropertyGetNameError, property_get_name, true, "scf_property_get_name")
ZEL_SCF_CALL_ERROR(PGGetFlagsError, pg_get_flags, true, "scf_pg_get_flags")
ZEL_SCF_CALL_ERROR(PGGetTypeError, pg_get_type, true, "scf_pg_get_type")
ZEL_SCF_CALL_ERROR(PropertyTypeError, property_type, true, "scf_property_type")
ZEL_SCF_CALL_ERROR(TypeBaseTypeError, type_base_type, true, "scf_type_base_type")
// Lookup by name and navigation.
ZEL_SCF_CALL_ERROR(ScopeGetServiceError, scope_get_service, true, "scf_scope_get_service")
ZEL_SCF_CALL_ERROR(ServiceGetPGError, service_get_pg, true, "scf_service_get_pg")
ZEL_SCF_CALL_ERROR(ServiceGetInstanceError, service_get_instance, true, "scf_service_get_instance")
ZEL_SCF_CALL_ERROR(PGGetPropertyError, pg_get_property, true, "scf_pg_get_property")
ZEL_SCF_CALL_ERROR(InstanceGetPGError, instance_get_pg, true, "scf_instance_get_pg")
ZEL_SCF_CALL_ERROR(InstanceGetSnapshotError, instance_get_snapshot, true,
                   "scf_instance_get_snapshot")
ZEL_SCF_CALL_ERROR(SnaplevelGetPGError, snaplevel_get_pg, true, "scf_snaplevel_get_pg")
ZEL_SCF_CALL_ERROR(SnapshotGetBaseSnaplevelError, snapshot_get_base_snaplevel, true,
                   "scf_snapshot_get_base_snaplevel")
ZEL_SCF_CALL_ERROR(SnaplevelGetNextSnaplevelError, snaplevel_get_next_snaplevel, true,
                   "scf_snaplevel_get_next_snaplevel")
ZEL_SCF_CALL_ERROR(PGGetParentServiceError, pg_get_parent_service, true,
                   "scf_pg_get_parent_service")
ZEL_SCF_CALL_ERROR(PGGetParentInstanceError, pg_get_parent_instance, true,
                   "scf_pg_get_parent_instance")
ZEL_SCF_CALL_ERROR(PGGetParentSnaplevelError, pg_get_parent_snaplevel, true,
                   "scf_pg_get_parent_snaplevel")
ZEL_SCF_CALL_ERROR(InstanceGetParentError, instance_get_parent, true, "scf_instance_get_parent")
ZEL_SCF_CALL_ERROR(SnapshotGetParentError, snapshot_get_parent, true, "scf_snapshot_get_parent")
// Values.
ZEL_SCF_CALL_ERROR(PropertyGetValueError, property_get_value, true, "scf_property_get_value")
ZEL_SCF_CALL_ERROR(ValueGetBooleanError, value_get_boolean, true, "scf_value_get_boolean")
ZEL_SCF_CALL_ERROR(ValueGetCountError, value_get_count, true, "scf_value_get_count")
ZEL_SCF_CALL_ERROR(ValueGetIntegerError, value_get_integer, true, "scf_value_get_integer")
ZEL_SCF_CALL_ERROR(ValueGetTimeError, value_get_time, true, "scf_value_get_time")
ZEL_SCF_CALL_ERROR(ValueGetAStringError, value_get_astring, true, "scf_value_get_astring")
ZEL_SCF_CALL_ERROR(ValueGetUStringError, value_get_ustring, true, "scf_value_get_ustring")
ZEL_SCF_CALL_ERROR(ValueTypeError, value_type, false, "scf_value_type")
// FMRIs.
ZEL_SCF_CALL_ERROR(ServiceToFMRIError, service_to_fmri, true, "scf_service_to_fmri")
ZEL_SCF_CALL_ERROR(InstanceToFMRIError, instance_to_fmri, true, "scf_instance_to_fmri")
ZEL_SCF_CALL_ERROR(PGToFMRIError, pg_to_fmri, true, "scf_pg_to_fmri")
ZEL_SCF_CALL_ERROR(PropertyToFMRIError, property_to_fmri, true, "scf_property_to_fmri")

#undef ZEL_SCF_CALL_ERROR

} // namespace SolSCF
