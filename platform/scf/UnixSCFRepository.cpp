// Our stand-in for the service configuration library: the calls over a repository described by
// the fixture file "/etc/svc/repository.fixture" below the platform root, read when a handle is
// bound. Each line of the fixture is tab-separated and belongs to the nearest line above it that
// can hold it, in fixture order:
//   service NAME                     a service of the local scope
//   instance NAME                    an instance of the last service
//   snapshot NAME                    a snapshot of the last instance
//   level                            a level of the last snapshot (at most two)
//   pg NAME TYPE FLAGS               a property group of the last level, instance or service
//   property NAME TYPE VALUE...      a property (type by number) of the last property group
// A time value is "SECONDS.NANOSECONDS". Without the fixture scf_handle_bind fails.
#include "platform/scf/UnixSCF.h"

#include "platform/root/UnixPlatformRoot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace UnixPlatform {

enum class Kind { scope, service, instance, snapshot, level, pg, property };

struct Node {
    Kind kind = Kind::scope;
    std::string name;
    std::string type;
    int number = 0; // flags of a group, value type of a property
    std::vector<std::string> values;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

} // namespace UnixPlatform

namespace {

using UnixPlatform::Kind;
using UnixPlatform::Node;

constexpr scf_error_t kNotBound = 1002;
constexpr scf_error_t kDeleted = 1005;
constexpr scf_error_t kInvalidArgument = 1006;
constexpr scf_error_t kNotSet = 1014;

struct Controls {
    std::mutex mutex;
    std::map<std::string, std::vector<std::pair<unsigned, scf_error_t>>> failures;
    std::map<std::string, long> counts;
    std::map<uint32_t, ssize_t> limits;
    std::vector<std::string> deletedServices;
    size_t overstate = 0;
};

Controls& TheControls() {
    static Controls controls;
    return controls;
}

thread_local scf_error_t currentError = SCF_ERROR_NONE;

void Count(const std::string& what, long step = 1) {
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    c.counts[what] += step;
}

// Counts the call and tells whether a planned failure hits it; the code is then the current error.
bool PlannedFailure(const char* function) {
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    ++c.counts[function];
    auto found = c.failures.find(function);
    if (found == c.failures.end()) return false;
    bool hit = false;
    for (auto it = found->second.begin(); it != found->second.end();) {
        if (--it->first == 0) {
            currentError = it->second;
            hit = true;
            it = found->second.erase(it);
        } else {
            ++it;
        }
    }
    return hit;
}

template <class T>
T Fail(scf_error_t code, T result) {
    currentError = code;
    return result;
}

bool ServiceDeleted(const Node* node) {
    while (node != nullptr && node->kind != Kind::service)
        node = node->parent;
    if (node == nullptr) return false;
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    for (const std::string& name : c.deletedServices)
        if (name == node->name) return true;
    return false;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

Node* Add(Node* parent, Kind kind, std::string name) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->name = std::move(name);
    node->parent = parent;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

// Reads the fixture; false when it cannot be read or a line fits nowhere.
bool LoadRepository(Node& scope) {
    std::ifstream in(UnixPlatform::PlatformPath("/etc/svc/repository.fixture"));
    if (!in) return false;
    Node *service = nullptr, *instance = nullptr, *snapshot = nullptr, *level = nullptr,
         *pg = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = SplitTabs(line);
        const std::string& what = f[0];
        const std::string name = f.size() > 1 ? f[1] : "";
        if (what == "service") {
            service = Add(&scope, Kind::service, name);
            instance = snapshot = level = pg = nullptr;
        } else if (what == "instance" && service != nullptr) {
            instance = Add(service, Kind::instance, name);
            snapshot = level = pg = nullptr;
        } else if (what == "snapshot" && instance != nullptr) {
            snapshot = Add(instance, Kind::snapshot, name);
            level = pg = nullptr;
        } else if (what == "level" && snapshot != nullptr && snapshot->children.size() < 2) {
            level = Add(snapshot, Kind::level, "");
            pg = nullptr;
        } else if (what == "pg" && f.size() >= 4 && service != nullptr) {
            Node* holder = level != nullptr ? level : instance != nullptr ? instance : service;
            pg = Add(holder, Kind::pg, name);
            pg->type = f[2];
            pg->number = static_cast<int>(std::strtoul(f[3].c_str(), nullptr, 0));
        } else if (what == "property" && f.size() >= 3 && pg != nullptr) {
            Node* property = Add(pg, Kind::property, name);
            property->number = std::atoi(f[2].c_str());
            property->values.assign(f.begin() + 3, f.end());
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

using UnixPlatform::Node;

// Every object is a place that may hold a node of the repository.
struct ZelSCFObject {
    explicit ZelSCFObject(scf_handle_t* h) : handle(h) { Count("live"); }
    ~ZelSCFObject() { Count("live", -1); }
    scf_handle_t* handle;
    Node* node = nullptr;
};
struct scf_handle {
    Node root;
    bool bound = false;
};
struct scf_scope : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
};
struct scf_service : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
};
struct scf_instance : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
};
struct scf_propertygroup : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
};
struct scf_snapshot : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
};
struct scf_snaplevel : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
};
struct scf_property : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
};
struct scf_value : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
    scf_type_t type = SCF_TYPE_INVALID;
    std::string text;
};
struct scf_iter : ZelSCFObject {
    using ZelSCFObject::ZelSCFObject;
    std::vector<Node*> nodes;
    const Node* property = nullptr; // walking values
    std::size_t next = 0;
    bool started = false;
};

namespace {

template <class T>
T* Create(scf_handle_t* handle, const char* function) {
    if (PlannedFailure(function)) return nullptr;
    if (handle == nullptr) return Fail<T*>(kInvalidArgument, nullptr);
    return new T(handle);
}

// The node an object holds, checked: bound handle, set, not deleted; null with the error set.
const Node* Held(const ZelSCFObject* object) {
    if (object == nullptr) return Fail<const Node*>(kInvalidArgument, nullptr);
    if (!object->handle->bound) return Fail<const Node*>(kNotBound, nullptr);
    if (object->node == nullptr) return Fail<const Node*>(kNotSet, nullptr);
    if (ServiceDeleted(object->node)) return Fail<const Node*>(kDeleted, nullptr);
    return object->node;
}

ssize_t CopyOut(const std::string& text, char* buffer, size_t size) {
    size_t extra = 0;
    {
        Controls& c = TheControls();
        std::lock_guard lock(c.mutex);
        extra = std::exchange(c.overstate, 0);
    }
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<ssize_t>(text.size() + extra);
}

ssize_t NameOf(const ZelSCFObject* object, const char* function, char* buffer, size_t size) {
    if (PlannedFailure(function)) return -1;
    const Node* node = Held(object);
    if (node == nullptr) return -1;
    return CopyOut(node->name, buffer, size);
}

// The child of that kind and name, compared as whole bytes.
int Lookup(const ZelSCFObject* parent, const char* function, Kind kind, const char* name,
           ZelSCFObject* out) {
    if (PlannedFailure(function)) return -1;
    const Node* node = Held(parent);
    if (node == nullptr) return -1;
    if (name == nullptr || out == nullptr) return Fail(kInvalidArgument, -1);
    for (const auto& child : node->children)
        if (child->kind == kind && child->name == name) {
            out->node = child.get();
            return 0;
        }
    return Fail(SCF_ERROR_NOT_FOUND, -1);
}

int StartWalk(scf_iter_t* iter, const ZelSCFObject* parent, const char* function, Kind kind) {
    if (PlannedFailure(function)) return -1;
    const Node* node = Held(parent);
    if (node == nullptr || iter == nullptr) return -1;
    iter->nodes.clear();
    for (const auto& child : node->children)
        if (child->kind == kind) iter->nodes.push_back(child.get());
    iter->property = nullptr;
    iter->next = 0;
    iter->started = true;
    return 0;
}

int Step(scf_iter_t* iter, const char* function, ZelSCFObject* out) {
    if (PlannedFailure(function)) return -1;
    if (iter == nullptr || out == nullptr) return Fail(kInvalidArgument, -1);
    if (!iter->started) return Fail(kNotSet, -1);
    if (iter->next >= iter->nodes.size()) return 0;
    out->node = iter->nodes[iter->next++];
    return 1;
}

int ParentOf(const ZelSCFObject* child, const char* function, Kind kind, ZelSCFObject* out) {
    if (PlannedFailure(function)) return -1;
    const Node* node = Held(child);
    if (node == nullptr) return -1;
    if (node->parent == nullptr || node->parent->kind != kind)
        return Fail(SCF_ERROR_CONSTRAINT_VIOLATED, -1);
    out->node = node->parent;
    return 0;
}

void SetValue(scf_value_t* value, const Node* property, std::size_t index) {
    value->node = const_cast<Node*>(property);
    value->type = static_cast<scf_type_t>(property->number);
    value->text = property->values[index];
}

const scf_value_t* HeldValue(const scf_value_t* value, const char* function, scf_type_t type) {
    if (PlannedFailure(function)) return nullptr;
    if (value == nullptr) return Fail<const scf_value_t*>(kInvalidArgument, nullptr);
    if (value->type == SCF_TYPE_INVALID) return Fail<const scf_value_t*>(kNotSet, nullptr);
    if (type != SCF_TYPE_INVALID && value->type != type)
        return Fail<const scf_value_t*>(1103, nullptr); // type mismatch
    return value;
}

ssize_t Stub() {
    return Fail(kInvalidArgument, -1);
}

} // namespace

extern "C" {

scf_handle_t* scf_handle_create(scf_version_t) {
    if (PlannedFailure("scf_handle_create")) return nullptr;
    Count("live");
    return new scf_handle;
}
scf_scope_t* scf_scope_create(scf_handle_t* h) {
    return Create<scf_scope_t>(h, "scf_scope_create");
}
scf_service_t* scf_service_create(scf_handle_t* h) {
    return Create<scf_service_t>(h, "scf_service_create");
}
scf_propertygroup_t* scf_pg_create(scf_handle_t* h) {
    return Create<scf_propertygroup_t>(h, "scf_pg_create");
}
scf_instance_t* scf_instance_create(scf_handle_t* h) {
    return Create<scf_instance_t>(h, "scf_instance_create");
}
scf_snapshot_t* scf_snapshot_create(scf_handle_t* h) {
    return Create<scf_snapshot_t>(h, "scf_snapshot_create");
}
scf_snaplevel_t* scf_snaplevel_create(scf_handle_t* h) {
    return Create<scf_snaplevel_t>(h, "scf_snaplevel_create");
}
scf_property_t* scf_property_create(scf_handle_t* h) {
    return Create<scf_property_t>(h, "scf_property_create");
}
scf_value_t* scf_value_create(scf_handle_t* h) {
    return Create<scf_value_t>(h, "scf_value_create");
}
void scf_handle_destroy(scf_handle_t* h) {
    if (h == nullptr) return;
    Count("live", -1);
    delete h;
}
void scf_scope_destroy(scf_scope_t* o) {
    delete o;
}
void scf_service_destroy(scf_service_t* o) {
    delete o;
}
void scf_pg_destroy(scf_propertygroup_t* o) {
    delete o;
}
void scf_instance_destroy(scf_instance_t* o) {
    delete o;
}
void scf_snapshot_destroy(scf_snapshot_t* o) {
    delete o;
}
void scf_snaplevel_destroy(scf_snaplevel_t* o) {
    delete o;
}
void scf_property_destroy(scf_property_t* o) {
    delete o;
}
void scf_value_destroy(scf_value_t* o) {
    delete o;
}

int scf_handle_bind(scf_handle_t* h) {
    if (PlannedFailure("scf_handle_bind")) return -1;
    if (h == nullptr) return Fail(kInvalidArgument, -1);
    h->root = Node{};
    if (!LoadRepository(h->root)) return Fail(1019, -1); // no server
    h->bound = true;
    Count("bind");
    return 0;
}
int scf_handle_unbind(scf_handle_t* h) {
    if (PlannedFailure("scf_handle_unbind")) return -1;
    if (h == nullptr || !h->bound) return Fail(kNotBound, -1);
    h->bound = false;
    Count("unbind");
    return 0;
}
int scf_handle_get_scope(scf_handle_t* h, const char* name, scf_scope_t* scope) {
    if (PlannedFailure("scf_handle_get_scope")) return -1;
    if (h == nullptr || scope == nullptr || name == nullptr) return Fail(kInvalidArgument, -1);
    if (!h->bound) return Fail(kNotBound, -1);
    if (std::strcmp(name, "localhost") != 0) return Fail(SCF_ERROR_NOT_FOUND, -1);
    scope->node = &h->root;
    return 0;
}

scf_iter_t* scf_iter_create(scf_handle_t* h) {
    return Create<scf_iter_t>(h, "scf_iter_create");
}
void scf_iter_destroy(scf_iter_t* i) {
    delete i;
}
void scf_iter_reset(scf_iter_t* i) {
    Count("scf_iter_reset");
    if (i == nullptr) return;
    i->nodes.clear();
    i->property = nullptr;
    i->next = 0;
    i->started = false;
}
int scf_iter_scope_services(scf_iter_t* i, const scf_scope_t* p) {
    return StartWalk(i, p, "scf_iter_scope_services", Kind::service);
}
int scf_iter_service_pgs(scf_iter_t* i, const scf_service_t* p) {
    return StartWalk(i, p, "scf_iter_service_pgs", Kind::pg);
}
int scf_iter_service_pgs_typed(scf_iter_t*, const scf_service_t*, const char*) {
    return static_cast<int>(Stub());
}
int scf_iter_service_instances(scf_iter_t* i, const scf_service_t* p) {
    return StartWalk(i, p, "scf_iter_service_instances", Kind::instance);
}
int scf_iter_instance_pgs(scf_iter_t* i, const scf_instance_t* p) {
    return StartWalk(i, p, "scf_iter_instance_pgs", Kind::pg);
}
int scf_iter_instance_pgs_typed(scf_iter_t*, const scf_instance_t*, const char*) {
    return static_cast<int>(Stub());
}
int scf_iter_instance_pgs_composed(scf_iter_t*, const scf_instance_t*, const scf_snapshot_t*) {
    return static_cast<int>(Stub());
}
int scf_iter_instance_pgs_typed_composed(scf_iter_t*, const scf_instance_t*, const scf_snapshot_t*,
                                         const char*) {
    return static_cast<int>(Stub());
}
int scf_iter_instance_snapshots(scf_iter_t* i, const scf_instance_t* p) {
    return StartWalk(i, p, "scf_iter_instance_snapshots", Kind::snapshot);
}
int scf_iter_snaplevel_pgs(scf_iter_t* i, const scf_snaplevel_t* p) {
    return StartWalk(i, p, "scf_iter_snaplevel_pgs", Kind::pg);
}
int scf_iter_snaplevel_pgs_typed(scf_iter_t*, const scf_snaplevel_t*, const char*) {
    return static_cast<int>(Stub());
}
int scf_iter_pg_properties(scf_iter_t* i, const scf_propertygroup_t* p) {
    return StartWalk(i, p, "scf_iter_pg_properties", Kind::property);
}
int scf_iter_property_values(scf_iter_t* i, const scf_property_t* p) {
    if (PlannedFailure("scf_iter_property_values")) return -1;
    const Node* node = Held(p);
    if (node == nullptr || i == nullptr) return -1;
    i->nodes.clear();
    i->property = node;
    i->next = 0;
    i->started = true;
    return 0;
}
int scf_iter_next_service(scf_iter_t* i, scf_service_t* o) {
    return Step(i, "scf_iter_next_service", o);
}
int scf_iter_next_pg(scf_iter_t* i, scf_propertygroup_t* o) {
    return Step(i, "scf_iter_next_pg", o);
}
int scf_iter_next_instance(scf_iter_t* i, scf_instance_t* o) {
    return Step(i, "scf_iter_next_instance", o);
}
int scf_iter_next_snapshot(scf_iter_t* i, scf_snapshot_t* o) {
    return Step(i, "scf_iter_next_snapshot", o);
}
int scf_iter_next_property(scf_iter_t* i, scf_property_t* o) {
    return Step(i, "scf_iter_next_property", o);
}
int scf_iter_next_value(scf_iter_t* i, scf_value_t* v) {
    if (PlannedFailure("scf_iter_next_value")) return -1;
    if (i == nullptr || v == nullptr) return Fail(kInvalidArgument, -1);
    if (!i->started || i->property == nullptr) return Fail(kNotSet, -1);
    if (i->next >= i->property->values.size()) return 0;
    SetValue(v, i->property, i->next++);
    return 1;
}

ssize_t scf_service_get_name(const scf_service_t* o, char* b, size_t n) {
    return NameOf(o, "scf_service_get_name", b, n);
}
ssize_t scf_pg_get_name(const scf_propertygroup_t* o, char* b, size_t n) {
    return NameOf(o, "scf_pg_get_name", b, n);
}
int scf_pg_get_flags(const scf_propertygroup_t* o, uint32_t* flags) {
    if (PlannedFailure("scf_pg_get_flags")) return -1;
    const Node* node = Held(o);
    if (node == nullptr) return -1;
    *flags = static_cast<uint32_t>(node->number);
    return 0;
}
ssize_t scf_pg_get_type(const scf_propertygroup_t* o, char* b, size_t n) {
    if (PlannedFailure("scf_pg_get_type")) return -1;
    const Node* node = Held(o);
    if (node == nullptr) return -1;
    return CopyOut(node->type, b, n);
}
ssize_t scf_instance_get_name(const scf_instance_t* o, char* b, size_t n) {
    return NameOf(o, "scf_instance_get_name", b, n);
}
ssize_t scf_snapshot_get_name(const scf_snapshot_t* o, char* b, size_t n) {
    return NameOf(o, "scf_snapshot_get_name", b, n);
}
ssize_t scf_property_get_name(const scf_property_t* o, char* b, size_t n) {
    return NameOf(o, "scf_property_get_name", b, n);
}
int scf_property_type(const scf_property_t* o, scf_type_t* type) {
    if (PlannedFailure("scf_property_type")) return -1;
    const Node* node = Held(o);
    if (node == nullptr) return -1;
    *type = static_cast<scf_type_t>(node->number);
    return 0;
}
int scf_property_is_type(const scf_property_t*, scf_type_t) {
    return static_cast<int>(Stub());
}

int scf_value_get_boolean(const scf_value_t* v, uint8_t* out) {
    if (HeldValue(v, "scf_value_get_boolean", SCF_TYPE_BOOLEAN) == nullptr) return -1;
    *out = v->text == "true" || v->text == "1" ? 1 : 0;
    return 0;
}
int scf_value_get_count(const scf_value_t* v, uint64_t* out) {
    if (HeldValue(v, "scf_value_get_count", SCF_TYPE_COUNT) == nullptr) return -1;
    *out = std::strtoull(v->text.c_str(), nullptr, 10);
    return 0;
}
int scf_value_get_integer(const scf_value_t* v, int64_t* out) {
    if (HeldValue(v, "scf_value_get_integer", SCF_TYPE_INTEGER) == nullptr) return -1;
    *out = std::strtoll(v->text.c_str(), nullptr, 10);
    return 0;
}
int scf_value_get_time(const scf_value_t* v, int64_t* seconds, int32_t* nanoseconds) {
    if (HeldValue(v, "scf_value_get_time", SCF_TYPE_TIME) == nullptr) return -1;
    char* end = nullptr;
    *seconds = std::strtoll(v->text.c_str(), &end, 10);
    *nanoseconds = *end == '.' ? static_cast<int32_t>(std::strtol(end + 1, nullptr, 10)) : 0;
    return 0;
}
ssize_t scf_value_get_astring(const scf_value_t* v, char* b, size_t n) {
    if (HeldValue(v, "scf_value_get_astring", SCF_TYPE_INVALID) == nullptr) return -1;
    if (v->type != SCF_TYPE_ASTRING && v->type < SCF_TYPE_USTRING) return Fail(1103, -1);
    return CopyOut(v->text, b, n);
}
ssize_t scf_value_get_ustring(const scf_value_t* v, char* b, size_t n) {
    if (HeldValue(v, "scf_value_get_ustring", SCF_TYPE_INVALID) == nullptr) return -1;
    if (v->type < SCF_TYPE_USTRING) return Fail(1103, -1);
    return CopyOut(v->text, b, n);
}
ssize_t scf_value_get_opaque(const scf_value_t*, void*, size_t) {
    return Stub();
}
ssize_t scf_value_get_as_string(const scf_value_t*, char*, size_t) {
    return Stub();
}
ssize_t scf_value_get_as_string_typed(const scf_value_t*, scf_type_t, char*, size_t) {
    return Stub();
}
scf_type_t scf_value_type(const scf_value_t* v) {
    if (HeldValue(v, "scf_value_type", SCF_TYPE_INVALID) == nullptr) return SCF_TYPE_INVALID;
    return v->type;
}
scf_type_t scf_value_base_type(const scf_value_t*) {
    return static_cast<scf_type_t>(Stub() + 1);
}
int scf_value_is_type(const scf_value_t*, scf_type_t) {
    return static_cast<int>(Stub());
}

int scf_scope_get_service(const scf_scope_t* p, const char* name, scf_service_t* o) {
    return Lookup(p, "scf_scope_get_service", Kind::service, name, o);
}
int scf_service_get_pg(const scf_service_t* p, const char* name, scf_propertygroup_t* o) {
    return Lookup(p, "scf_service_get_pg", Kind::pg, name, o);
}
int scf_service_get_instance(const scf_service_t* p, const char* name, scf_instance_t* o) {
    return Lookup(p, "scf_service_get_instance", Kind::instance, name, o);
}
int scf_instance_get_pg(const scf_instance_t* p, const char* name, scf_propertygroup_t* o) {
    return Lookup(p, "scf_instance_get_pg", Kind::pg, name, o);
}
int scf_instance_get_pg_composed(const scf_instance_t*, const scf_snapshot_t*, const char*,
                                 scf_propertygroup_t*) {
    return static_cast<int>(Stub());
}
int scf_instance_get_snapshot(const scf_instance_t* p, const char* name, scf_snapshot_t* o) {
    return Lookup(p, "scf_instance_get_snapshot", Kind::snapshot, name, o);
}
int scf_snapshot_get_base_snaplevel(const scf_snapshot_t* s, scf_snaplevel_t* out) {
    if (PlannedFailure("scf_snapshot_get_base_snaplevel")) return -1;
    const Node* node = Held(s);
    if (node == nullptr) return -1;
    if (node->children.empty()) return Fail(SCF_ERROR_NOT_FOUND, -1);
    out->node = node->children.front().get();
    return 0;
}
int scf_snaplevel_get_next_snaplevel(const scf_snaplevel_t* l, scf_snaplevel_t* out) {
    if (PlannedFailure("scf_snaplevel_get_next_snaplevel")) return -1;
    const Node* node = Held(l);
    if (node == nullptr) return -1;
    const auto& levels = node->parent->children;
    if (levels.size() < 2 || levels.back().get() == node) return Fail(SCF_ERROR_NOT_FOUND, -1);
    out->node = levels.back().get();
    return 0;
}
int scf_snaplevel_get_pg(const scf_snaplevel_t* p, const char* name, scf_propertygroup_t* o) {
    return Lookup(p, "scf_snaplevel_get_pg", Kind::pg, name, o);
}
int scf_pg_get_property(const scf_propertygroup_t* p, const char* name, scf_property_t* o) {
    return Lookup(p, "scf_pg_get_property", Kind::property, name, o);
}
int scf_pg_get_underlying_pg(const scf_propertygroup_t*, scf_propertygroup_t*) {
    return static_cast<int>(Stub());
}
int scf_property_get_value(const scf_property_t* p, scf_value_t* v) {
    if (PlannedFailure("scf_property_get_value")) return -1;
    const Node* node = Held(p);
    if (node == nullptr) return -1;
    if (node->values.empty()) return Fail(SCF_ERROR_NOT_FOUND, -1);
    if (node->values.size() > 1) return Fail(SCF_ERROR_CONSTRAINT_VIOLATED, -1);
    SetValue(v, node, 0);
    return 0;
}
int scf_pg_get_parent_service(const scf_propertygroup_t* g, scf_service_t* o) {
    return ParentOf(g, "scf_pg_get_parent_service", Kind::service, o);
}
int scf_pg_get_parent_instance(const scf_propertygroup_t* g, scf_instance_t* o) {
    return ParentOf(g, "scf_pg_get_parent_instance", Kind::instance, o);
}
int scf_pg_get_parent_snaplevel(const scf_propertygroup_t* g, scf_snaplevel_t* o) {
    return ParentOf(g, "scf_pg_get_parent_snaplevel", Kind::level, o);
}
int scf_instance_get_parent(const scf_instance_t* i, scf_service_t* o) {
    return ParentOf(i, "scf_instance_get_parent", Kind::service, o);
}
int scf_snapshot_get_parent(const scf_snapshot_t* s, scf_instance_t* o) {
    return ParentOf(s, "scf_snapshot_get_parent", Kind::instance, o);
}
int scf_snaplevel_get_parent(const scf_snaplevel_t* l, scf_snapshot_t* o) {
    return ParentOf(l, "scf_snaplevel_get_parent", Kind::snapshot, o);
}

} // extern "C"

namespace {

// "svc:/service:instance/:properties/group/property" as far as the node goes.
std::string FMRIOf(const Node* node) {
    std::vector<const Node*> chain;
    for (; node != nullptr && node->kind != Kind::scope; node = node->parent)
        chain.insert(chain.begin(), node);
    std::string text = "svc:";
    for (const Node* n : chain) {
        switch (n->kind) {
        case Kind::service:
            text += "/" + n->name;
            break;
        case Kind::instance:
            text += ":" + n->name;
            break;
        case Kind::pg:
            text += "/:properties/" + n->name;
            break;
        case Kind::property:
            text += "/" + n->name;
            break;
        default:
            break;
        }
    }
    return text;
}

ssize_t FMRIText(const ZelSCFObject* o, const char* function, char* b, size_t n) {
    if (PlannedFailure(function)) return -1;
    const Node* node = Held(o);
    if (node == nullptr) return -1;
    return CopyOut(FMRIOf(node), b, n);
}

} // namespace

extern "C" {

ssize_t scf_scope_to_fmri(const scf_scope_t* o, char* b, size_t n) {
    return FMRIText(o, "scf_scope_to_fmri", b, n);
}
ssize_t scf_service_to_fmri(const scf_service_t* o, char* b, size_t n) {
    return FMRIText(o, "scf_service_to_fmri", b, n);
}
ssize_t scf_instance_to_fmri(const scf_instance_t* o, char* b, size_t n) {
    return FMRIText(o, "scf_instance_to_fmri", b, n);
}
ssize_t scf_pg_to_fmri(const scf_propertygroup_t* o, char* b, size_t n) {
    return FMRIText(o, "scf_pg_to_fmri", b, n);
}
ssize_t scf_property_to_fmri(const scf_property_t* o, char* b, size_t n) {
    return FMRIText(o, "scf_property_to_fmri", b, n);
}
#ifndef ZEL_SCF_WITHOUT_DECODE_FMRI
int scf_handle_decode_fmri(scf_handle_t*, const char*, scf_scope_t*, scf_service_t*,
                           scf_instance_t*, scf_propertygroup_t*, scf_property_t*, int) {
    return static_cast<int>(Stub());
}
#endif
int scf_type_base_type(scf_type_t type, scf_type_t* out) {
    if (PlannedFailure("scf_type_base_type")) return -1;
    if (type >= SCF_TYPE_USTRING) {
        *out = SCF_TYPE_ASTRING;
    } else {
        if (type == SCF_TYPE_INVALID || type > SCF_TYPE_OPAQUE) return Fail(kInvalidArgument, -1);
        *out = type;
    }
    return 0;
}
ssize_t scf_myname(scf_handle_t*, char*, size_t) {
    return Stub();
}
ssize_t scf_limit(uint32_t code) {
    if (PlannedFailure("scf_limit")) return -1;
    {
        Controls& c = TheControls();
        std::lock_guard lock(c.mutex);
        const auto set = c.limits.find(code);
        if (set != c.limits.end()) return set->second;
    }
    switch (code) {
    case SCF_LIMIT_MAX_NAME_LENGTH:
    case SCF_LIMIT_MAX_PG_TYPE_LENGTH:
        return 119;
    case SCF_LIMIT_MAX_VALUE_LENGTH:
        return 4095;
    case SCF_LIMIT_MAX_FMRI_LENGTH:
        return 628;
    default:
        return Fail(kInvalidArgument, -1);
    }
}
scf_error_t scf_error(void) {
    return currentError;
}
const char* scf_strerror(scf_error_t code) {
    switch (code) {
    case SCF_ERROR_NONE:
        return "No error";
    case kNotBound:
        return "Handle is not bound";
    case SCF_ERROR_NOT_FOUND:
        return "Entity not found";
    case kDeleted:
        return "Object has been deleted";
    case kInvalidArgument:
        return "Invalid argument";
    case SCF_ERROR_NO_MEMORY:
        return "Out of memory";
    case SCF_ERROR_CONSTRAINT_VIOLATED:
        return "Constraint violated";
    case kNotSet:
        return "Object is not set";
    case 1019:
        return "Repository server unavailable";
    case 1103:
        return "Type mismatch";
    default:
        return "Unknown error";
    }
}

void zel_scf_test_fail_call(const char* function, unsigned nth, scf_error_t code) {
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    if (nth == 0) {
        c.failures.clear();
        return;
    }
    c.failures[function].emplace_back(nth, code);
}
void zel_scf_test_delete_service(const char* name) {
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    c.deletedServices.emplace_back(name);
}
long zel_scf_test_count(const char* what) {
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    const auto found = c.counts.find(what);
    return found == c.counts.end() ? 0 : found->second;
}
void zel_scf_test_set_limit(uint32_t code, ssize_t value) {
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    c.limits[code] = value;
}
void zel_scf_test_overstate_next_length(size_t extra) {
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    c.overstate = extra;
}
void zel_scf_test_reset(void) {
    Controls& c = TheControls();
    std::lock_guard lock(c.mutex);
    const long live = c.counts["live"];
    c.failures.clear();
    c.counts.clear();
    c.limits.clear();
    c.deletedServices.clear();
    c.overstate = 0;
    c.counts["live"] = live;
}
} // extern "C"
