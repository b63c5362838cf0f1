// The service configuration library's calls, types and codes as our programs use them: the
// binding looks the functions up by these names and calls them through these prototypes, and our
// stand-in library (libscf.so, built from this folder) defines them over a fixture repository.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct scf_handle scf_handle_t;
typedef struct scf_scope scf_scope_t;
typedef struct scf_service scf_service_t;
typedef struct scf_instance scf_instance_t;
typedef struct scf_propertygroup scf_propertygroup_t;
typedef struct scf_snapshot scf_snapshot_t;
typedef struct scf_snaplevel scf_snaplevel_t;
typedef struct scf_property scf_property_t;
typedef struct scf_value scf_value_t;
typedef struct scf_iter scf_iter_t;
typedef int scf_error_t;
typedef uint64_t scf_version_t;

// Value types.
typedef enum scf_type {
    SCF_TYPE_INVALID = 0,
    SCF_TYPE_BOOLEAN = 1,
    SCF_TYPE_COUNT = 2,
    SCF_TYPE_INTEGER = 3,
    SCF_TYPE_TIME = 4,
    SCF_TYPE_ASTRING = 5,
    SCF_TYPE_OPAQUE = 6,
    SCF_TYPE_USTRING = 100,
    SCF_TYPE_URI = 200,
    SCF_TYPE_FMRI = 201,
    SCF_TYPE_HOST = 300,
    SCF_TYPE_HOSTNAME = 301,
    SCF_TYPE_NET_ADDR_V4 = 302,
    SCF_TYPE_NET_ADDR_V6 = 303
} scf_type_t;

// Error codes used here.
enum {
    SCF_ERROR_NONE = 1000,
    SCF_ERROR_NOT_FOUND = 1003,
    SCF_ERROR_NO_MEMORY = 1008,
    SCF_ERROR_CONSTRAINT_VIOLATED = 1009,
};

// Length limits, asked with scf_limit.
enum : uint32_t {
    SCF_LIMIT_MAX_NAME_LENGTH = static_cast<uint32_t>(-2000),
    SCF_LIMIT_MAX_VALUE_LENGTH = static_cast<uint32_t>(-2001),
    SCF_LIMIT_MAX_PG_TYPE_LENGTH = static_cast<uint32_t>(-2002),
    SCF_LIMIT_MAX_FMRI_LENGTH = static_cast<uint32_t>(-2003),
};

scf_handle_t* scf_handle_create(scf_version_t);
scf_scope_t* scf_scope_create(scf_handle_t*);
scf_service_t* scf_service_create(scf_handle_t*);
scf_propertygroup_t* scf_pg_create(scf_handle_t*);
scf_instance_t* scf_instance_create(scf_handle_t*);
scf_snapshot_t* scf_snapshot_create(scf_handle_t*);
scf_snaplevel_t* scf_snaplevel_create(scf_handle_t*);
scf_property_t* scf_property_create(scf_handle_t*);
scf_value_t* scf_value_create(scf_handle_t*);
void scf_handle_destroy(scf_handle_t*);
void scf_scope_destroy(scf_scope_t*);
void scf_service_destroy(scf_service_t*);
void scf_pg_destroy(scf_propertygroup_t*);
void scf_instance_destroy(scf_instance_t*);
void scf_snapshot_destroy(scf_snapshot_t*);
void scf_snaplevel_destroy(scf_snaplevel_t*);
void scf_property_destroy(scf_property_t*);
void scf_value_destroy(scf_value_t*);
int scf_handle_bind(scf_handle_t*);
int scf_handle_unbind(scf_handle_t*);
int scf_handle_get_scope(scf_handle_t*, const char*, scf_scope_t*);
scf_iter_t* scf_iter_create(scf_handle_t*);
void scf_iter_destroy(scf_iter_t*);
void scf_iter_reset(scf_iter_t*);
int scf_iter_scope_services(scf_iter_t*, const scf_scope_t*);
int scf_iter_service_pgs(scf_iter_t*, const scf_service_t*);
int scf_iter_service_pgs_typed(scf_iter_t*, const scf_service_t*, const char*);
int scf_iter_service_instances(scf_iter_t*, const scf_service_t*);
int scf_iter_instance_pgs(scf_iter_t*, const scf_instance_t*);
int scf_iter_instance_pgs_typed(scf_iter_t*, const scf_instance_t*, const char*);
int scf_iter_instance_pgs_composed(scf_iter_t*, const scf_instance_t*, const scf_snapshot_t*);
int scf_iter_instance_pgs_typed_composed(scf_iter_t*, const scf_instance_t*, const scf_snapshot_t*,
                                         const char*);
int scf_iter_instance_snapshots(scf_iter_t*, const scf_instance_t*);
int scf_iter_snaplevel_pgs(scf_iter_t*, const scf_snaplevel_t*);
int scf_iter_snaplevel_pgs_typed(scf_iter_t*, const scf_snaplevel_t*, const char*);
int scf_iter_pg_properties(scf_iter_t*, const scf_propertygroup_t*);
int scf_iter_property_values(scf_iter_t*, const scf_property_t*);
int scf_iter_next_service(scf_iter_t*, scf_service_t*);
int scf_iter_next_pg(scf_iter_t*, scf_propertygroup_t*);
int scf_iter_next_instance(scf_iter_t*, scf_instance_t*);
int scf_iter_next_snapshot(scf_iter_t*, scf_snapshot_t*);
int scf_iter_next_property(scf_iter_t*, scf_property_t*);
int scf_iter_next_value(scf_iter_t*, scf_value_t*);
ssize_t scf_service_get_name(const scf_service_t*, char*, size_t);
ssize_t scf_pg_get_name(const scf_propertygroup_t*, char*, size_t);
int scf_pg_get_flags(const scf_propertygroup_t*, uint32_t*);
ssize_t scf_pg_get_type(const scf_propertygroup_t*, char*, size_t);
ssize_t scf_instance_get_name(const scf_instance_t*, char*, size_t);
ssize_t scf_snapshot_get_name(const scf_snapshot_t*, char*, size_t);
ssize_t scf_property_get_name(const scf_property_t*, char*, size_t);
int scf_property_type(const scf_property_t*, scf_type_t*);
int scf_property_is_type(const scf_property_t*, scf_type_t);
int scf_value_get_boolean(const scf_value_t*, uint8_t*);
int scf_value_get_count(const scf_value_t*, uint64_t*);
int scf_value_get_integer(const scf_value_t*, int64_t*);
int scf_value_get_time(const scf_value_t*, int64_t*, int32_t*);
ssize_t scf_value_get_astring(const scf_value_t*, char*, size_t);
ssize_t scf_value_get_ustring(const scf_value_t*, char*, size_t);
ssize_t scf_value_get_opaque(const scf_value_t*, void*, size_t);
ssize_t scf_value_get_as_string(const scf_value_t*, char*, size_t);
ssize_t scf_value_get_as_string_typed(const scf_value_t*, scf_type_t, char*, size_t);
scf_type_t scf_value_type(const scf_value_t*);
scf_type_t scf_value_base_type(const scf_value_t*);
int scf_value_is_type(const scf_value_t*, scf_type_t);
int scf_scope_get_service(const scf_scope_t*, const char*, scf_service_t*);
int scf_service_get_pg(const scf_service_t*, const char*, scf_propertygroup_t*);
int scf_service_get_instance(const scf_service_t*, const char*, scf_instance_t*);
int scf_instance_get_pg(const scf_instance_t*, const char*, scf_propertygroup_t*);
int scf_instance_get_pg_composed(const scf_instance_t*, const scf_snapshot_t*, const char*,
                                 scf_propertygroup_t*);
int scf_instance_get_snapshot(const scf_instance_t*, const char*, scf_snapshot_t*);
int scf_snapshot_get_base_snaplevel(const scf_snapshot_t*, scf_snaplevel_t*);
int scf_snaplevel_get_next_snaplevel(const scf_snaplevel_t*, scf_snaplevel_t*);
int scf_snaplevel_get_pg(const scf_snaplevel_t*, const char*, scf_propertygroup_t*);
int scf_pg_get_property(const scf_propertygroup_t*, const char*, scf_property_t*);
int scf_pg_get_underlying_pg(const scf_propertygroup_t*, scf_propertygroup_t*);
int scf_property_get_value(const scf_property_t*, scf_value_t*);
int scf_pg_get_parent_service(const scf_propertygroup_t*, scf_service_t*);
int scf_pg_get_parent_instance(const scf_propertygroup_t*, scf_instance_t*);
int scf_pg_get_parent_snaplevel(const scf_propertygroup_t*, scf_snaplevel_t*);
int scf_instance_get_parent(const scf_instance_t*, scf_service_t*);
int scf_snapshot_get_parent(const scf_snapshot_t*, scf_instance_t*);
int scf_snaplevel_get_parent(const scf_snaplevel_t*, scf_snapshot_t*);
ssize_t scf_scope_to_fmri(const scf_scope_t*, char*, size_t);
ssize_t scf_service_to_fmri(const scf_service_t*, char*, size_t);
ssize_t scf_instance_to_fmri(const scf_instance_t*, char*, size_t);
ssize_t scf_pg_to_fmri(const scf_propertygroup_t*, char*, size_t);
ssize_t scf_property_to_fmri(const scf_property_t*, char*, size_t);
int scf_handle_decode_fmri(scf_handle_t*, const char*, scf_scope_t*, scf_service_t*,
                           scf_instance_t*, scf_propertygroup_t*, scf_property_t*, int);
int scf_type_base_type(scf_type_t, scf_type_t*);
ssize_t scf_myname(scf_handle_t*, char*, size_t);
ssize_t scf_limit(uint32_t);
scf_error_t scf_error(void);
const char* scf_strerror(scf_error_t);

// Controls of our stand-in, for tests. The n-th call from now (1 the next) of the named function
// fails with the code; 0 clears every planned failure.
void zel_scf_test_fail_call(const char* function, unsigned nth, scf_error_t code);
// Marks the service of that name deleted: objects that hold it fail with 1005 (deleted).
void zel_scf_test_delete_service(const char* name);
// Counters: "bind", "unbind", "live" (objects, iterators, scopes, values alive), or the name of a
// function (calls so far).
long zel_scf_test_count(const char* what);
// Sets the answer of scf_limit for a limit code.
void zel_scf_test_set_limit(uint32_t code, ssize_t value);
// Makes the next text read report `extra` bytes more than it copied, as a faulty library might.
void zel_scf_test_overstate_next_length(size_t extra);
// Forgets counters, planned failures, deletions and limits.
void zel_scf_test_reset(void);
}
