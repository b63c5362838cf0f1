// The zone call binding.
#include "relevance/inspectors/solaris/binding/ZoneAPI.h"

#include "relevance/engine/registry/NoSuchObject.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace {

using GetZoneIdByName = int (*)(const char*);
using GetZoneNameById = ssize_t (*)(int, char*, std::size_t);
using ZoneList = int (*)(int*, unsigned*);
using ZoneGetattr = ssize_t (*)(int, int, void*, std::size_t);

constexpr std::size_t kFirstListSize = 1024;
constexpr std::size_t kFirstAttributeSize = 4096;
constexpr std::size_t kNameSize = 64;

// The numbering the kernel uses, chosen on the first status read: true for the old one.
std::optional<bool>& Numbering() {
    static std::optional<bool> oldNumbering;
    return oldNumbering;
}

[[noreturn]] void ThrowForErrno(int error) {
    if (error == EINVAL) throw NoSuchObject();
    throw ZoneGetattrError();
}

} // namespace

ConstData ZoneAPIOpenError::Message() const {
    return ConstData("Can not open Solaris zone library");
}
ConstData ZoneAPISymError::Message() const {
    return ConstData("Symbol(s) missing from Solaris zone library");
}
ConstData ZoneListGetFailure::Message() const {
    return ConstData("Can not get Solaris zone list");
}
ConstData ZoneGetattrError::Message() const {
    return ConstData("Can not get Solaris zone attribute");
}
ConstData CanNotInterpretZoneStatus::Message() const {
    return ConstData("Can not interpret Solaris zone status value");
}

const ZoneAPI& ZoneAPI::the() {
    static ZoneAPI instance;
    try {
        instance.open();
    } catch (const OpenError&) {
        throw ZoneAPIOpenError();
    } catch (const SymError&) {
        throw ZoneAPISymError();
    }
    return instance;
}

int ZoneAPI::specifyOpenMode() {
    return RTLD_LAZY;
}

void ZoneAPI::specifyLibPaths() {}

void ZoneAPI::specifySymNames() {
    nextSymName("getzoneid", 0);
    nextSymName("getzoneidbyname", 0);
    nextSymName("getzonenamebyid", 0);
    nextSymName("zone_list", 0);
    nextSymName("zone_getattr", 0);
}

void ZoneAPI::getZoneIDs(std::vector<long>& ids) const {
    const auto list = reinterpret_cast<ZoneList>(getSym(zone_listSym));
    std::vector<int> raw(kFirstListSize);
    for (;;) {
        auto count = static_cast<unsigned>(raw.size());
        if (list(raw.data(), &count) != 0) throw ZoneListGetFailure();
        if (count <= raw.size()) {
            raw.resize(count);
            break;
        }
        raw.resize(std::max<std::size_t>(raw.size() * 2, count));
    }
    ids.assign(raw.begin(), raw.end());
}

std::vector<long> ZoneAPI::zone_list() const {
    std::vector<long> ids;
    getZoneIDs(ids);
    return ids;
}

std::string ZoneAPI::getzonenamebyid(long id) const {
    char name[kNameSize] = {};
    const auto call = reinterpret_cast<GetZoneNameById>(getSym(getzonenamebyidSym));
    if (call(static_cast<int>(id), name, sizeof name) < 0) ThrowForErrno(errno);
    name[sizeof name - 1] = '\0';
    return name;
}

long ZoneAPI::getzoneidbyname(const std::string& name) const {
    const auto call = reinterpret_cast<GetZoneIdByName>(getSym(getzoneidbynameSym));
    const int id = call(name.c_str());
    if (id < 0) throw NoSuchObject();
    return id;
}

void ZoneAPI::getZoneAttrFixedSize(long id, int attribute, void* buffer, unsigned length) const {
    const auto call = reinterpret_cast<ZoneGetattr>(getSym(zone_getattrSym));
    if (call(static_cast<int>(id), attribute, buffer, length) < 0) ThrowForErrno(errno);
}

std::string ZoneAPI::getZoneAttrString(long id, int attribute) const {
    const auto call = reinterpret_cast<ZoneGetattr>(getSym(zone_getattrSym));
    std::vector<char> buffer(kFirstAttributeSize, '\0');
    for (;;) {
        if (call(static_cast<int>(id), attribute, buffer.data(), buffer.size()) >= 0) {
            buffer.back() = '\0';
            return buffer.data();
        }
        if (errno != ENAMETOOLONG) ThrowForErrno(errno);
        buffer.assign(buffer.size() * 2, '\0');
    }
}

ZoneAPI::ZoneStatus ZoneAPI::TranslateStatus(int raw, bool oldNumbering) {
    if (raw < 0) throw CanNotInterpretZoneStatus();
    if (oldNumbering) {
        if (raw > 8) throw CanNotInterpretZoneStatus();
        return static_cast<ZoneStatus>(raw == 0 ? 0 : raw + 1);
    }
    if (raw > 9) throw CanNotInterpretZoneStatus();
    return static_cast<ZoneStatus>(raw);
}

ZoneAPI::ZoneStatus ZoneAPI::getZoneAttrStatusWorkaround(long id) const {
    if (!Numbering()) {
        std::int32_t global = 0;
        getZoneAttrFixedSize(0, statusAttr, &global, sizeof global);
        if (global == 3)
            Numbering() = true;
        else if (global == 4)
            Numbering() = false;
        else
            throw CanNotInterpretZoneStatus();
    }
    std::int32_t raw = 0;
    getZoneAttrFixedSize(id, statusAttr, &raw, sizeof raw);
    return TranslateStatus(raw, *Numbering());
}

void ZoneAPI::ForgetNumberingForTesting() {
    Numbering().reset();
}

std::vector<std::string> SplitOnWhiteSpace(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

std::vector<std::string> ZoneAPI::getZoneBootargs(long id) const {
    return SplitOnWhiteSpace(getZoneAttrString(id, bootargsAttr));
}

const char* ZoneAPI::StatusText(ZoneStatus status) {
    static const char* const texts[] = {"uninitialized", "initialized",   "ready", "booting",
                                        "running",       "shutting down", "empty", "down",
                                        "dying",         "dead"};
    const auto index = static_cast<unsigned>(status);
    return index < 10 ? texts[index] : "";
}
