// SCF_API: the service configuration library, bound at run time from "/lib/libscf.so" with all of
// its 93 functions that the SMF inspectors may reach. A missing library or function is a relevance
// error with a fixed text; a failed binding is tried again by the next call, a bound one is kept
// until the process exits.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/inspectors/solaris/binding/UNIXDynamicLib.h"

#include <mutex>
#include <string>

class SCF_APIAccessFailure : public InspectorDefinedError {};
class SCF_APIOpenError : public SCF_APIAccessFailure {
public:
    ConstData Message() const override;
};
class SCF_APISymError : public SCF_APIAccessFailure {
public:
    ConstData Message() const override;
};

class SCF_API : public UNIXDynamicLib {
public:
    // Positions of the functions in the symbol list.
    enum SymIndex {
        handle_create,
        scope_create,
        service_create,
        pg_create,
        instance_create,
        snapshot_create,
        snaplevel_create,
        property_create,
        value_create,
        handle_destroy,
        scope_destroy,
        service_destroy,
        pg_destroy,
        instance_destroy,
        snapshot_destroy,
        snaplevel_destroy,
        property_destroy,
        value_destroy,
        handle_bind,
        handle_unbind,
        handle_get_scope,
        iter_create,
        iter_destroy,
        iter_reset,
        iter_scope_services,
        iter_service_pgs,
        iter_service_pgs_typed,
        iter_service_instances,
        iter_instance_pgs,
        iter_instance_pgs_typed,
        iter_instance_pgs_composed,
        iter_instance_pgs_typed_composed,
        iter_instance_snapshots,
        iter_snaplevel_pgs,
        iter_snaplevel_pgs_typed,
        iter_pg_properties,
        iter_property_values,
        iter_next_service,
        iter_next_pg,
        iter_next_instance,
        iter_next_snapshot,
        iter_next_property,
        iter_next_value,
        service_get_name,
        pg_get_name,
        pg_get_flags,
        pg_get_type,
        instance_get_name,
        snapshot_get_name,
        property_get_name,
        property_type,
        property_is_type,
        value_get_boolean,
        value_get_count,
        value_get_integer,
        value_get_time,
        value_get_astring,
        value_get_ustring,
        value_get_opaque,
        value_get_as_string,
        value_get_as_string_typed,
        value_type,
        value_base_type,
        value_is_type,
        scope_get_service,
        service_get_pg,
        service_get_instance,
        instance_get_pg,
        instance_get_pg_composed,
        instance_get_snapshot,
        snapshot_get_base_snaplevel,
        snaplevel_get_next_snaplevel,
        snaplevel_get_pg,
        pg_get_property,
        pg_get_underlying_pg,
        property_get_value,
        pg_get_parent_service,
        pg_get_parent_instance,
        pg_get_parent_snaplevel,
        instance_get_parent,
        snapshot_get_parent,
        snaplevel_get_parent,
        scope_to_fmri,
        service_to_fmri,
        instance_to_fmri,
        pg_to_fmri,
        property_to_fmri,
        handle_decode_fmri,
        type_base_type,
        myname,
        limit,
        error,
        strerror,
        symbolCount
    };

    // The one instance, bound; SCF_APIOpenError or SCF_APISymError when binding fails.
    static SCF_API& the();

    // The function at `index`, as a pointer of type F.
    template <class F>
    F fn(SymIndex index) const {
        return reinterpret_cast<F>(getSym(index));
    }

    // The lock over the binding and over the SMF layer's process-wide handle, its use count and
    // the cached limits: evaluations on different threads may reach them at once.
    static std::recursive_mutex& Lock();

#ifdef ZEL_SCF_TEST_HOOKS
    // Tests bind our stand-in library in place of "/lib/libscf.so"; empty restores that path.
    static void SetLibPathForTesting(std::string path);
    // Opens made so far (each binding attempt counts one).
    static int OpenAttemptsForTesting();
#endif

protected:
    int specifyOpenMode() override;
    void specifyLibPaths() override;
    void specifySymNames() override;
};
