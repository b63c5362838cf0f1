// The service configuration library binding.
#include "relevance/inspectors/solaris/binding/SCF_API.h"

#include <dlfcn.h>

namespace {

const char* const symbolNames[] = {"scf_handle_create",
                                   "scf_scope_create",
                                   "scf_service_create",
                                   "scf_pg_create",
                                   "scf_instance_create",
                                   "scf_snapshot_create",
                                   "scf_snaplevel_create",
                                   "scf_property_create",
                                   "scf_value_create",
                                   "scf_handle_destroy",
                                   "scf_scope_destroy",
                                   "scf_service_destroy",
                                   "scf_pg_destroy",
                                   "scf_instance_destroy",
                                   "scf_snapshot_destroy",
                                   "scf_snaplevel_destroy",
                                   "scf_property_destroy",
                                   "scf_value_destroy",
                                   "scf_handle_bind",
                                   "scf_handle_unbind",
                                   "scf_handle_get_scope",
                                   "scf_iter_create",
                                   "scf_iter_destroy",
                                   "scf_iter_reset",
                                   "scf_iter_scope_services",
                                   "scf_iter_service_pgs",
                                   "scf_iter_service_pgs_typed",
                                   "scf_iter_service_instances",
                                   "scf_iter_instance_pgs",
                                   "scf_iter_instance_pgs_typed",
                                   "scf_iter_instance_pgs_composed",
                                   "scf_iter_instance_pgs_typed_composed",
                                   "scf_iter_instance_snapshots",
                                   "scf_iter_snaplevel_pgs",
                                   "scf_iter_snaplevel_pgs_typed",
                                   "scf_iter_pg_properties",
                                   "scf_iter_property_values",
                                   "scf_iter_next_service",
                                   "scf_iter_next_pg",
                                   "scf_iter_next_instance",
                                   "scf_iter_next_snapshot",
                                   "scf_iter_next_property",
                                   "scf_iter_next_value",
                                   "scf_service_get_name",
                                   "scf_pg_get_name",
                                   "scf_pg_get_flags",
                                   "scf_pg_get_type",
                                   "scf_instance_get_name",
                                   "scf_snapshot_get_name",
                                   "scf_property_get_name",
                                   "scf_property_type",
                                   "scf_property_is_type",
                                   "scf_value_get_boolean",
                                   "scf_value_get_count",
                                   "scf_value_get_integer",
                                   "scf_value_get_time",
                                   "scf_value_get_astring",
                                   "scf_value_get_ustring",
                                   "scf_value_get_opaque",
                                   "scf_value_get_as_string",
                                   "scf_value_get_as_string_typed",
                                   "scf_value_type",
                                   "scf_value_base_type",
                                   "scf_value_is_type",
                                   "scf_scope_get_service",
                                   "scf_service_get_pg",
                                   "scf_service_get_instance",
                                   "scf_instance_get_pg",
                                   "scf_instance_get_pg_composed",
                                   "scf_instance_get_snapshot",
                                   "scf_snapshot_get_base_snaplevel",
                                   "scf_snaplevel_get_next_snaplevel",
                                   "scf_snaplevel_get_pg",
                                   "scf_pg_get_property",
                                   "scf_pg_get_underlying_pg",
                                   "scf_property_get_value",
                                   "scf_pg_get_parent_service",
                                   "scf_pg_get_parent_instance",
                                   "scf_pg_get_parent_snaplevel",
                                   "scf_instance_get_parent",
                                   "scf_snapshot_get_parent",
                                   "scf_snaplevel_get_parent",
                                   "scf_scope_to_fmri",
                                   "scf_service_to_fmri",
                                   "scf_instance_to_fmri",
                                   "scf_pg_to_fmri",
                                   "scf_property_to_fmri",
                                   "scf_handle_decode_fmri",
                                   "scf_type_base_type",
                                   "scf_myname",
                                   "scf_limit",
                                   "scf_error",
                                   "scf_strerror"};
static_assert(sizeof symbolNames / sizeof symbolNames[0] == SCF_API::symbolCount);

constexpr const char* kLibraryPath = "/lib/libscf.so";

std::string& LibPath() {
    static std::string path = kLibraryPath;
    return path;
}

int openAttempts = 0;

} // namespace

ConstData SCF_APIOpenError::Message() const {
    return ConstData("Can not open Solaris SCF library");
}
ConstData SCF_APISymError::Message() const {
    return ConstData("Symbol(s) missing from Solaris SCF library");
}

std::recursive_mutex& SCF_API::Lock() {
    static std::recursive_mutex lock;
    return lock;
}

SCF_API& SCF_API::the() {
    std::lock_guard guard(Lock());
    static SCF_API instance;
    try {
        instance.open();
    } catch (const OpenError&) {
        throw SCF_APIOpenError();
    } catch (const SymError&) {
        throw SCF_APISymError();
    }
    return instance;
}

int SCF_API::specifyOpenMode() {
    return RTLD_LAZY;
}

void SCF_API::specifyLibPaths() {
    ++openAttempts;
    libPaths.push_back(LibPath());
}

void SCF_API::specifySymNames() {
    for (const char* name : symbolNames)
        nextSymName(name, 0);
}

#ifdef ZEL_SCF_TEST_HOOKS
void SCF_API::SetLibPathForTesting(std::string path) {
    std::lock_guard guard(Lock());
    LibPath() = path.empty() ? kLibraryPath : std::move(path);
}
int SCF_API::OpenAttemptsForTesting() {
    return openAttempts;
}
#endif
