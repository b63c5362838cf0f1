// The owners of library objects and the one-call queries. The process-wide handle, its use count
// and the cached length limits are guarded by SCF_API::Lock(), since evaluations on different
// threads may make and drop SMF objects at the same time.
#include "relevance/inspectors/solaris/scf/SolSCF.h"

#include "relevance/engine/registry/InspectorInternalError.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace SolSCF {

// Under the lock, the handle is non-null exactly while the use count is above zero. Handle's
// constructor and destructor are the places here that change either.
scf_handle_t* Handle::s_handle = nullptr;
unsigned Handle::s_refcount = 0;

namespace {

constexpr const char* kSource = "c/SolSCF";

// A zero-filled buffer one byte longer than the library's limit for its kind of text.
class TmpStringBuf {
public:
    enum Type { name = 0, value = 1, pgType = 2, fmri = 3 };

    // The limit is looked up before the buffer is allocated, so a LimitError leaves nothing
    // behind. The extra byte leaves room for the terminating zero.
    explicit TmpStringBuf(Type type) : bytes(LimitOf(type) + 1, '\0') {}

    // Calls `read` with the buffer and its size; a negative result raises E, otherwise the text is
    // the first result-many bytes, never more than the buffer holds.
    template <class E, class Read>
    std::string read(Read call) {
        const ssize_t length = call(bytes.data(), bytes.size());
        if (length < 0) PlatformError::throwOne<E>();
        // The reported length may exceed what was stored. With a limit of 10 the buffer has 11
        // bytes, so a result of 15 is cut to 10 characters.
        const auto kept = std::min(static_cast<std::size_t>(length), bytes.size() - 1);
        return std::string(bytes.data(), kept);
    }

private:
    // Asks the library once per kind of text and keeps the answer for the life of the process.
    // `codes` must stay in the order of the Type values, which index both arrays.
    static std::size_t LimitOf(Type type) {
        static std::size_t limits[4] = {};
        static const std::uint32_t codes[4] = {
            SCF_LIMIT_MAX_NAME_LENGTH, SCF_LIMIT_MAX_VALUE_LENGTH, SCF_LIMIT_MAX_PG_TYPE_LENGTH,
            SCF_LIMIT_MAX_FMRI_LENGTH};
        std::lock_guard guard(SCF_API::Lock());
        // Zero means "not asked yet". When the library fails, the entry stays zero and the next
        // caller asks again.
        if (limits[type] == 0) {
            const ssize_t limit =
                SCF_API::the().fn<ssize_t (*)(std::uint32_t)>(SCF_API::limit)(codes[type]);
            if (limit < 0) PlatformError::throwOne<LimitError>();
            limits[type] = static_cast<std::size_t>(limit);
        }
        return limits[type];
    }

    std::vector<char> bytes;
};

template <class E, class O>
std::string ReadText(TmpStringBuf::Type type, SCF_API::SymIndex index, const O* object) {
    // The symbol is called through the signature written here, so `index` must name a function
    // that takes the object, a buffer and its size and returns a length.
    const auto call = SCF_API::the().fn<ssize_t (*)(const O*, char*, std::size_t)>(index);
    return TmpStringBuf(type).read<E>(
        [&](char* buffer, std::size_t size) { return call(object, buffer, size); });
}

template <class E, class O, class R>
R ReadFact(SCF_API::SymIndex index, const O* object) {
    // For calls that return 0 on success and write one value. R must be exactly the type the
    // library writes through the pointer, which is why callers spell it out.
    R result{};
    if (SCF_API::the().fn<int (*)(const O*, R*)>(index)(object, &result) != 0)
        PlatformError::throwOne<E>();
    return result;
}

// Read this directly after the failing call, because a further library call may replace the error.
scf_error_t CurrentError() {
    return SCF_API::the().fn<scf_error_t (*)()>(SCF_API::error)();
}

// A lookup by name: true (absent) when the library reports not found.
template <class E, class P, class C>
bool LookUp(SCF_API::SymIndex index, const P* parent, const char* name, C* out) {
    const auto call = SCF_API::the().fn<int (*)(const P*, const char*, C*)>(index);
    // The result is inverted: false means `out` was filled, true means there is no such child.
    // Errors other than not found are raised as E.
    if (call(parent, name, out) == 0) return false;
    if (CurrentError() == SCF_ERROR_NOT_FOUND) return true;
    // No return follows, so throwOne has to leave by an exception.
    PlatformError::throwOne<E>();
}

// A step from a child to a parent or a level: true (absent) on the given code. With `minusOne`
// only a -1 result counts as failure.
template <class E, class P, class C>
bool Step(SCF_API::SymIndex index, const P* from, C* out, scf_error_t absentCode, bool minusOne) {
    const int result = SCF_API::the().fn<int (*)(const P*, C*)>(index)(from, out);
    // With `minusOne`, a result of 1 still counts as success; without it, anything but 0 is a
    // failure.
    if (minusOne ? result != -1 : result == 0) return false;
    if (CurrentError() == absentCode) return true;
    PlatformError::throwOne<E>();
}

// Makes a throwaway object in the group's own scope, for calls that need somewhere to write
// although the caller wants only a yes or no.
template <class W>
SharingPtr<W> Scratch(const PropertyGroup& group) {
    return W::create(group.localScope(), true);
}

} // namespace

// The first Handle creates and binds the library handle; later ones only add to the use count.
Handle::Handle() {
    // Held through creation and binding, so two threads cannot both see a null handle and make one
    // each.
    std::lock_guard guard(SCF_API::Lock());
    if (s_handle == nullptr) {
        const SCF_API& api = SCF_API::the();
        scf_handle_t* made = api.fn<scf_handle_t* (*)(scf_version_t)>(SCF_API::handle_create)(1);
        if (made == nullptr) PlatformError::throwOne<HandleCreateError>();
        if (api.fn<int (*)(scf_handle_t*)>(SCF_API::handle_bind)(made) != 0) {
            // The error object is built before the handle is destroyed, since that call may change
            // the library's current error.
            HandleBindError error;
            api.fn<void (*)(scf_handle_t*)>(SCF_API::handle_destroy)(made);
            PlatformError::check(error);
            throw error;
        }
        // Stored only once bound. If an earlier step throws, the pointer stays null and the count
        // unchanged, and no destructor runs for the unfinished object, so the next attempt starts
        // clean.
        s_handle = made;
    }
    ++s_refcount;
}

Handle::~Handle() {
    std::lock_guard guard(SCF_API::Lock());
    // Only the last owner goes on to release the library handle, still under the lock, so a Handle
    // being made on another thread waits and then creates a new one.
    if (--s_refcount != 0) return;
    const SCF_API& api = SCF_API::the();
    api.fn<int (*)(scf_handle_t*)>(SCF_API::handle_unbind)(s_handle);
    // Clearing the pointer makes the next constructor create a new handle instead of using the
    // destroyed one.
    api.fn<void (*)(scf_handle_t*)>(SCF_API::handle_destroy)(std::exchange(s_handle, nullptr));
}

SharingPtr<Handle> Handle::create() {
    return SharingPtr<Handle>(new Handle);
}

// With `init` false the scope is returned unopened, and init() has to be called before its object
// is used.
SharingPtr<LocalScope> LocalScope::create(bool init) {
    SharingPtr<LocalScope> scope(new LocalScope);
    if (init) scope->init();
    return scope;
}

LocalScope::~LocalScope() {
    uninit();
}

void LocalScope::init() {
    // A second call on an open scope does nothing, so the scope is not created twice and no extra
    // use of the handle is taken.
    if (scope != nullptr) return;
    // This use keeps `s_handle` alive and non-null for the calls below, which read it without the
    // lock. If one of them throws, the local owner gives the use back.
    SharingPtr<Handle> made = Handle::create();
    const SCF_API& api = SCF_API::the();
    scf_scope_t* opened =
        api.fn<scf_scope_t* (*)(scf_handle_t*)>(SCF_API::scope_create)(Handle::s_handle);
    if (opened == nullptr) PlatformError::throwOne<ScopeCreateError>();
    using GetScope = int (*)(scf_handle_t*, const char*, scf_scope_t*);
    if (api.fn<GetScope>(SCF_API::handle_get_scope)(Handle::s_handle, "localhost", opened) != 0) {
        HandleGetScopeError error;
        // The half-made scope is destroyed here, before unwinding drops `made` and possibly the
        // library handle beneath it.
        api.fn<void (*)(scf_scope_t*)>(SCF_API::scope_destroy)(opened);
        PlatformError::check(error);
        throw error;
    }
    // Both members are set last, so a failed init() leaves the object closed and it can be tried
    // again.
    scope = opened;
    handle = std::move(made);
}

void LocalScope::uninit() {
    if (scope == nullptr) return;
    // The scope goes before the handle use, because dropping the last use destroys the handle the
    // scope was made from. Clearing the pointer makes a repeated call harmless.
    SCF_API::the().fn<void (*)(scf_scope_t*)>(SCF_API::scope_destroy)(
        std::exchange(scope, nullptr));
    handle = SharingPtr<Handle>();
}

void IteratorHelper::init(const SharingPtr<LocalScope>& scope) {
    // Drops an earlier iterator first, so the helper can be used again, even after a failed start.
    // If creation then fails, it is left unset.
    uninit();
    iter =
        SCF_API::the().fn<scf_iter_t* (*)(scf_handle_t*)>(SCF_API::iter_create)(Handle::s_handle);
    if (iter == nullptr) PlatformError::throwOne<IterCreateError>();
    // Holding the scope keeps the library handle in use for as long as the iterator exists.
    scope_ = scope;
    state_ = ready;
}

void IteratorHelper::uninit() {
    if (iter == nullptr) return;
    // The iterator is destroyed while its scope is still held; letting go of the scope first could
    // release the handle it was made from.
    SCF_API::the().fn<void (*)(scf_iter_t*)>(SCF_API::iter_destroy)(std::exchange(iter, nullptr));
    scope_ = SharingPtr<LocalScope>();
    state_ = unset;
}

// Called before a walk begins. An iterator already running is reset so the walk starts from the
// beginning, a fresh one is used as it is, and an unset or failed one is an internal error.
void IteratorHelper::checkBeforeStart() {
    switch (state_) {
    case unset:
        throw InspectorInternalError(kSource, 279);
    case failed:
        throw InspectorInternalError(kSource, 282);
    case running:
        SCF_API::the().fn<void (*)(scf_iter_t*)>(SCF_API::iter_reset)(iter);
        break;
    case ready:
        break;
    }
}

// Tells a stepping caller whether the walk still has to be started: true when ready, false when
// running. Unset and failed states raise an error instead of looking like an empty walk.
bool IteratorHelper::needsStart() const {
    switch (state_) {
    case unset:
        throw InspectorInternalError(kSource, 304);
    case failed:
        throw InspectorInternalError(kSource, 307);
    case ready:
        return true;
    case running:
        break;
    }
    return false;
}

// Records how the library's start call went, with 0 meaning success. After a failure both checks
// above throw until init() makes a new iterator.
bool IteratorHelper::started(int result) {
    state_ = result == 0 ? running : failed;
    return result == 0;
}

// This and the readers below differ in three choices: the limit that sizes the buffer, the library
// function and the exception. The function must accept the type that o.object() returns.
std::string getName(const Service& o) {
    return ReadText<ServiceGetNameError>(TmpStringBuf::name, SCF_API::service_get_name, o.object());
}
std::string getName(const Instance& o) {
    return ReadText<InstanceGetNameError>(TmpStringBuf::name, SCF_API::instance_get_name,
                                          o.object());
}
std::string getName(const Snapshot& o) {
    return ReadText<SnapshotGetNameError>(TmpStringBuf::name, SCF_API::snapshot_get_name,
                                          o.object());
}
std::string getName(const PropertyGroup& o) {
    return ReadText<PGGetNameError>(TmpStringBuf::name, SCF_API::pg_get_name, o.object());
}
std::string getName(const Property& o) {
    return ReadText<PropertyGetNameError>(TmpStringBuf::name, SCF_API::property_get_name,
                                          o.object());
}
// A property group's type is a text with a length limit of its own, unlike the type codes that the
// Property and Value overloads return.
std::string getType(const PropertyGroup& o) {
    return ReadText<PGGetTypeError>(TmpStringBuf::pgType, SCF_API::pg_get_type, o.object());
}
std::string getFMRI(const Service& o) {
    return ReadText<ServiceToFMRIError>(TmpStringBuf::fmri, SCF_API::service_to_fmri, o.object());
}
std::string getFMRI(const Instance& o) {
    return ReadText<InstanceToFMRIError>(TmpStringBuf::fmri, SCF_API::instance_to_fmri, o.object());
}
std::string getFMRI(const PropertyGroup& o) {
    return ReadText<PGToFMRIError>(TmpStringBuf::fmri, SCF_API::pg_to_fmri, o.object());
}
std::string getFMRI(const Property& o) {
    return ReadText<PropertyToFMRIError>(TmpStringBuf::fmri, SCF_API::property_to_fmri, o.object());
}
// Both value readers size their buffer by the value limit, not the name limit, since values may be
// longer.
std::string getAString(const Value& o) {
    return ReadText<ValueGetAStringError>(TmpStringBuf::value, SCF_API::value_get_astring,
                                          o.object());
}
std::string getUString(const Value& o) {
    return ReadText<ValueGetUStringError>(TmpStringBuf::value, SCF_API::value_get_ustring,
                                          o.object());
}

// The result type cannot be deduced from the arguments, so all the template arguments are given.
std::uint32_t getFlags(const PropertyGroup& o) {
    return ReadFact<PGGetFlagsError, scf_propertygroup_t, std::uint32_t>(SCF_API::pg_get_flags,
                                                                         o.object());
}
scf_type_t getType(const Property& o) {
    return ReadFact<PropertyTypeError, scf_property_t, scf_type_t>(SCF_API::property_type,
                                                                   o.object());
}
// The library returns this type directly instead of writing it through a pointer, so ReadFact does
// not fit; SCF_TYPE_INVALID is the sign of failure.
scf_type_t getType(const Value& o) {
    const scf_type_t type =
        SCF_API::the().fn<scf_type_t (*)(const scf_value_t*)>(SCF_API::value_type)(o.object());
    if (type == SCF_TYPE_INVALID) PlatformError::throwOne<ValueTypeError>();
    return type;
}
// The library writes a one-byte integer, not a C++ bool, so it is read as such and compared with
// zero.
bool getBoolean(const Value& o) {
    return ReadFact<ValueGetBooleanError, scf_value_t, std::uint8_t>(SCF_API::value_get_boolean,
                                                                     o.object()) != 0;
}
std::uint64_t getCount(const Value& o) {
    return ReadFact<ValueGetCountError, scf_value_t, std::uint64_t>(SCF_API::value_get_count,
                                                                    o.object());
}
std::int64_t getInteger(const Value& o) {
    return ReadFact<ValueGetIntegerError, scf_value_t, std::int64_t>(SCF_API::value_get_integer,
                                                                     o.object());
}
// Two values come back from one call, which ReadFact cannot express; both belong to the same time
// and must be used together.
void getTime(const Value& o, std::int64_t& seconds, std::int32_t& nanoseconds) {
    using Call = int (*)(const scf_value_t*, std::int64_t*, std::int32_t*);
    if (SCF_API::the().fn<Call>(SCF_API::value_get_time)(o.object(), &seconds, &nanoseconds) != 0)
        PlatformError::throwOne<ValueGetTimeError>();
}
// `out` must already own a library object, which the call fills in. There is no "absent" answer
// here: a nonzero result is raised as an error.
void getParent(const Instance& o, Service& out) {
    using Call = int (*)(const scf_instance_t*, scf_service_t*);
    if (SCF_API::the().fn<Call>(SCF_API::instance_get_parent)(o.object(), out.object()) != 0)
        PlatformError::throwOne<InstanceGetParentError>();
}
void getParent(const Snapshot& o, Instance& out) {
    using Call = int (*)(const scf_snapshot_t*, scf_instance_t*);
    if (SCF_API::the().fn<Call>(SCF_API::snapshot_get_parent)(o.object(), out.object()) != 0)
        PlatformError::throwOne<SnapshotGetParentError>();
}
void getValue(const Property& o, Value& out) {
    using Call = int (*)(const scf_property_t*, scf_value_t*);
    if (SCF_API::the().fn<Call>(SCF_API::property_get_value)(o.object(), out.object()) != 0)
        PlatformError::throwOne<PropertyGetValueError>();
}
// Starts as invalid, but that value is not returned on failure, because a nonzero result throws
// first.
scf_type_t getBaseType(scf_type_t type) {
    scf_type_t base = SCF_TYPE_INVALID;
    if (SCF_API::the().fn<int (*)(scf_type_t, scf_type_t*)>(SCF_API::type_base_type)(type, &base) !=
        0)
        PlatformError::throwOne<TypeBaseTypeError>();
    return base;
}

// As in the other named lookups below, true means absent: asking for a service that does not exist
// returns true and raises nothing. Testing the result as "found" would turn the logic round.
bool getNamedService(const LocalScope& p, const char* name, Service& out) {
    return LookUp<ScopeGetServiceError>(SCF_API::scope_get_service, p.object(), name, out.object());
}
bool getNamedInstance(const Service& p, const char* name, Instance& out) {
    return LookUp<ServiceGetInstanceError>(SCF_API::service_get_instance, p.object(), name,
                                           out.object());
}
bool getNamedPG(const Service& p, const char* name, PropertyGroup& out) {
    return LookUp<ServiceGetPGError>(SCF_API::service_get_pg, p.object(), name, out.object());
}
bool getNamedPG(const Instance& p, const char* name, PropertyGroup& out) {
    return LookUp<InstanceGetPGError>(SCF_API::instance_get_pg, p.object(), name, out.object());
}
bool getNamedPG(const Snaplevel& p, const char* name, PropertyGroup& out) {
    return LookUp<SnaplevelGetPGError>(SCF_API::snaplevel_get_pg, p.object(), name, out.object());
}
bool getNamedSnapshot(const Instance& p, const char* name, Snapshot& out) {
    return LookUp<InstanceGetSnapshotError>(SCF_API::instance_get_snapshot, p.object(), name,
                                            out.object());
}
bool getNamedProperty(const PropertyGroup& p, const char* name, Property& out) {
    return LookUp<PGGetPropertyError>(SCF_API::pg_get_property, p.object(), name, out.object());
}
// A group whose parent is of another kind makes the library report a violated constraint, which
// these three functions turn into true, "no such parent". Other errors are raised.
bool getParentService(const PropertyGroup& g, Service& out) {
    return Step<PGGetParentServiceError>(SCF_API::pg_get_parent_service, g.object(), out.object(),
                                         SCF_ERROR_CONSTRAINT_VIOLATED, false);
}
bool getParentInstance(const PropertyGroup& g, Instance& out) {
    return Step<PGGetParentInstanceError>(SCF_API::pg_get_parent_instance, g.object(), out.object(),
                                          SCF_ERROR_CONSTRAINT_VIOLATED, false);
}
bool getParentSnaplevel(const PropertyGroup& g, Snaplevel& out) {
    return Step<PGGetParentSnaplevelError>(SCF_API::pg_get_parent_snaplevel, g.object(),
                                           out.object(), SCF_ERROR_CONSTRAINT_VIOLATED, false);
}
// Snaplevel steps differ from the parent lookups in two ways: "not found" is the code for absent,
// and only -1 counts as failure.
bool getBaseSnaplevel(const Snapshot& s, Snaplevel& out) {
    return Step<SnapshotGetBaseSnaplevelError>(SCF_API::snapshot_get_base_snaplevel, s.object(),
                                               out.object(), SCF_ERROR_NOT_FOUND, true);
}
// To walk the levels, start with getBaseSnaplevel and repeat this call while it returns false;
// true marks the end.
bool getNextSnaplevel(const Snaplevel& l, Snaplevel& out) {
    return Step<SnaplevelGetNextSnaplevelError>(SCF_API::snaplevel_get_next_snaplevel, l.object(),
                                                out.object(), SCF_ERROR_NOT_FOUND, true);
}
// The negation turns "absent" into "has one". The parent written to the scratch object is
// discarded, and a library error still throws instead of reading as false.
bool hasParentService(const PropertyGroup& g) {
    return !getParentService(g, *Scratch<Service>(g));
}
bool hasParentInstance(const PropertyGroup& g) {
    return !getParentInstance(g, *Scratch<Instance>(g));
}
bool hasParentSnaplevel(const PropertyGroup& g) {
    return !getParentSnaplevel(g, *Scratch<Snaplevel>(g));
}

// Returns string literals, so the caller has nothing to free and the pointer stays valid.
const char* typeAsString(scf_type_t type) {
    switch (type) {
    case SCF_TYPE_INVALID:
        return "SCF_TYPE_INVALID";
    case SCF_TYPE_BOOLEAN:
        return "SCF_TYPE_BOOLEAN";
    case SCF_TYPE_COUNT:
        return "SCF_TYPE_COUNT";
    case SCF_TYPE_INTEGER:
        return "SCF_TYPE_INTEGER";
    case SCF_TYPE_TIME:
        return "SCF_TYPE_TIME";
    case SCF_TYPE_ASTRING:
        return "SCF_TYPE_ASTRING";
    case SCF_TYPE_OPAQUE:
        return "SCF_TYPE_OPAQUE";
    case SCF_TYPE_USTRING:
        return "SCF_TYPE_USTRING";
    case SCF_TYPE_URI:
        return "SCF_TYPE_URI";
    case SCF_TYPE_FMRI:
        return "SCF_TYPE_FMRI";
    case SCF_TYPE_HOST:
        return "SCF_TYPE_HOST";
    case SCF_TYPE_HOSTNAME:
        return "SCF_TYPE_HOSTNAME";
    case SCF_TYPE_NET_ADDR_V4:
        return "SCF_TYPE_NET_ADDR_V4";
    case SCF_TYPE_NET_ADDR_V6:
        return "SCF_TYPE_NET_ADDR_V6";
    }
    // Reached for a code without a case above, so an unknown type still gives printable text
    // instead of a null pointer.
    return "UNKNOWN";
}

} // namespace SolSCF
