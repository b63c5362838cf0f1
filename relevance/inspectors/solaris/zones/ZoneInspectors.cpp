// The zone vocabulary: zones by name, uuid and id, the listing, every value of a zone, its
// network interfaces, the zone of a process and a zone's init process.
#include "relevance/inspectors/solaris/zones/ZoneInspectors.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "relevance/engine/registry/InsufficientPrivileges.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/identity/Uuid.h"
#include "relevance/inspectors/solaris/binding/ZoneAPI.h"
#include "relevance/inspectors/solaris/processes/ProcessInspectors.h"
#include "relevance/inspectors/solaris/readers/ProcPsinfoReader.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/OSIsLittleEndian.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdlib>
#include <iterator>

namespace {

// A running zone's kernel value, or the configuration file's when the kernel read fails.
template <class KernelRead, class FileRead>
auto WithFallback(const solaris_zone& zone, KernelRead kernel, FileRead file) {
    if (zone.core.hasID()) {
        try {
            return kernel(zone.core.getID());
        } catch (const NoSuchObject&) {
        } catch (const ZoneGetattrError&) {
        }
    }
    return file();
}

} // namespace

const ZoneConfigFile& solaris_zone::Config() const {
    if (config.isLoaded()) return config;
    if (config.read(name, core.path())) throw NoSuchObject();
    return config;
}

long solaris_zone::getID() const {
    return core.getID();
}

long solaris_zone::getInitPID() const {
    std::int32_t pid = 0;
    ZoneAPI::the().getZoneAttrFixedSize(core.getID(), ZoneAPI::initPidAttr, &pid, sizeof pid);
    return pid;
}

std::string solaris_zone::getUUID() const {
    if (core.uuid().empty()) throw NoSuchObject();
    return core.uuid();
}

std::string solaris_zone::getPath() const {
    if (!core.path().empty()) return core.path();
    const std::string& path = Config().getPath();
    if (path.empty()) throw NoSuchObject();
    return path;
}

const char* solaris_zone::getExecutionState() const {
    return ZoneAPI::StatusText(ZoneAPI::the().getZoneAttrStatusWorkaround(core.getID()));
}

bool solaris_zone::getExclusiveIP() const {
    return WithFallback(
        *this,
        [](long id) {
            std::uint16_t flags = 0;
            ZoneAPI::the().getZoneAttrFixedSize(id, ZoneAPI::flagsAttr, &flags, sizeof flags);
            return (flags & 8) != 0;
        },
        [this] { return Config().getIPType() == "exclusive"; });
}

std::string solaris_zone::getBrand() const {
    return WithFallback(
        *this, [](long id) { return ZoneAPI::the().getZoneAttrString(id, ZoneAPI::brandAttr); },
        [this] {
            const std::string& brand = Config().getBrand();
            return brand.empty() ? std::string("native") : brand;
        });
}

std::uint64_t solaris_zone::getPhysMemCap() const {
    bool kernelRead = false;
    const std::uint64_t cap = WithFallback(
        *this,
        [&kernelRead](long id) {
            std::uint64_t value = 0;
            ZoneAPI::the().getZoneAttrFixedSize(id, ZoneAPI::physMemCapAttr, &value, sizeof value);
            kernelRead = true;
            return value;
        },
        [this] { return Config().getPhysicalMemoryCap(); });
    if (kernelRead && cap == 0) throw NoSuchObject();
    return cap;
}

std::string solaris_zone::getSchedClass() const {
    return WithFallback(
        *this,
        [](long id) { return ZoneAPI::the().getZoneAttrString(id, ZoneAPI::schedClassAttr); },
        [this] {
            const std::string& scheduling = Config().getSchedulingClass();
            if (scheduling.empty()) throw NoSuchObject();
            return scheduling;
        });
}

std::vector<std::string> solaris_zone::getBootArgs() const {
    return WithFallback(
        *this, [](long id) { return ZoneAPI::the().getZoneBootargs(id); },
        [this] { return Config().getBootArgs(); });
}

bool solaris_zone::getAutoboot() const {
    return Config().getAutoboot();
}

std::vector<std::string> solaris_zone::getInheritedPkgDirs() const {
    return Config().getInheritedPkgDirs();
}

std::vector<ZoneConfigFile::Network> solaris_zone::getNetworks() const {
    return Config().getNetworks();
}

std::string solaris_zone::getComment() const {
    return Config().getComment();
}

std::string solaris_zone::getConfigurationState() const {
    if (core.state().empty()) throw NoSuchObject();
    return core.state();
}

solaris_zone ZoneOfProcPid(long pid) {
    psinfo record;
    const ProcPsinfoReader::Status status = ProcPsinfoReader::read(pid, record);
    if (status == ProcPsinfoReader::OperationNotPermitted) throw InsufficientPrivileges();
    if (status != ProcPsinfoReader::Ok) throw NoSuchObject();
    std::string name;
    ZoneCoreState core;
    if (ZoneLister().zoneWithID(record.pr_zoneid, name, core)) throw NoSuchObject();
    return solaris_zone(name, core);
}

namespace {

inspector_string Text(const std::string& text) {
    return UTF8String(text);
}

solaris_zone NamedZoneOfWorld(const inspector_string& name) {
    const std::string wanted = UTF8Bytes(name);
    ZoneCoreState core;
    if (ZoneLister().zoneWithName(wanted, core)) throw NoSuchObject();
    return solaris_zone(wanted, core);
}

solaris_zone ZoneNamedByUUID(const uuid& id) {
    std::string name;
    ZoneCoreState core;
    if (ZoneLister().zoneWithUUID(UTF8Bytes(UuidAsString(id)), name, core)) throw NoSuchObject();
    return solaris_zone(name, core);
}

solaris_zone NumberedZoneOfWorld(const integer& number) {
    if (number.Value() < 0) throw NoSuchObject();
    if (number.Value() > 2147483647) throw RequiredValueWouldOverflow();
    std::string name;
    ZoneCoreState core;
    if (ZoneLister().zoneWithID(static_cast<long>(number.Value()), name, core))
        throw NoSuchObject();
    return solaris_zone(name, core);
}

class solaris_zone_iterator {
public:
    solaris_zone First() {
        zones_.clear();
        ZoneLister().allZones(std::back_inserter(zones_));
        next_ = 0;
        return Next();
    }
    solaris_zone Next() {
        if (next_ >= zones_.size()) throw NoSuchObject();
        const ZoneLister::Entry& entry = zones_[next_++];
        return solaris_zone(entry.first, entry.second);
    }

private:
    std::vector<ZoneLister::Entry> zones_;
    std::size_t next_ = 0;
};

// Iterates a list a zone gives.
template <class T, class R, std::vector<T> (solaris_zone::*list)() const, R (*make)(const T&)>
class ListIterator {
public:
    R First(Of, const solaris_zone& zone) {
        items_ = (zone.*list)();
        next_ = 0;
        return Next(Of{}, zone);
    }
    R Next(Of, const solaris_zone&) {
        if (next_ >= items_.size()) throw NoSuchObject();
        return make(items_[next_++]);
    }

private:
    std::vector<T> items_;
    std::size_t next_ = 0;
};

solaris_zone_network_interface Interface(const ZoneConfigFile::Network& network) {
    return {network.address, network.physical};
}

using BootArgIterator =
    ListIterator<std::string, inspector_string, &solaris_zone::getBootArgs, &Text>;
using PkgDirIterator =
    ListIterator<std::string, inspector_string, &solaris_zone::getInheritedPkgDirs, &Text>;
using NetworkIterator = ListIterator<ZoneConfigFile::Network, solaris_zone_network_interface,
                                     &solaris_zone::getNetworks, &Interface>;

inspector_string ZoneAsString(const solaris_zone& zone) {
    return Text(zone.name);
}
integer IDOfZone(Of, const solaris_zone& zone) {
    return integer(static_cast<std::int64_t>(zone.getID()));
}
uuid UUIDOfZone(Of, const solaris_zone& zone) {
    return StringAsUuid(Text(zone.getUUID()), OSIsLittleEndian());
}
inspector_string PathOfZone(Of, const solaris_zone& zone) {
    return Text(zone.getPath());
}
inspector_string NameOfZone(Of, const solaris_zone& zone) {
    return Text(zone.name);
}
inspector_string ExecutionStateOfZone(Of, const solaris_zone& zone) {
    return Text(zone.getExecutionState());
}
boolean ExclusiveIPOfZone(Of, const solaris_zone& zone) {
    return boolean(zone.getExclusiveIP());
}
inspector_string BrandOfZone(Of, const solaris_zone& zone) {
    return Text(zone.getBrand());
}
integer PhysicalMemoryCapOfZone(Of, const solaris_zone& zone) {
    const std::uint64_t cap = zone.getPhysMemCap();
    if (cap > 9223372036854775807ULL) throw RequiredValueWouldOverflow();
    return integer(static_cast<std::int64_t>(cap));
}
inspector_string SchedulingClassOfZone(Of, const solaris_zone& zone) {
    return Text(zone.getSchedClass());
}
inspector_string BootArgOfZone(const integer& n, Of, const solaris_zone& zone) {
    const std::vector<std::string> arguments = zone.getBootArgs();
    if (n.Value() < 1 || static_cast<std::uint64_t>(n.Value()) > arguments.size())
        throw NoSuchObject();
    return Text(arguments[static_cast<std::size_t>(n.Value() - 1)]);
}
boolean AutobootOfZone(Of, const solaris_zone& zone) {
    return boolean(zone.getAutoboot());
}
solaris_zone_network_interface NetworkInterfaceOfZone(const inspector_string& name, Of,
                                                      const solaris_zone& zone) {
    const std::string wanted = UTF8Bytes(name);
    for (const ZoneConfigFile::Network& network : zone.getNetworks())
        if (network.physical == wanted) return Interface(network);
    throw NoSuchObject();
}
inspector_string CommentOfZone(Of, const solaris_zone& zone) {
    return Text(zone.getComment());
}
inspector_string ConfigurationStateOfZone(Of, const solaris_zone& zone) {
    return Text(zone.getConfigurationState());
}
inspector_string NameOfZoneNetworkInterface(Of, const solaris_zone_network_interface& i) {
    return Text(i.physical);
}
inspector_string AddressOfZoneNetworkInterface(Of, const solaris_zone_network_interface& i) {
    return Text(i.address);
}
inspector_string ZoneNetworkInterfaceAsString(const solaris_zone_network_interface& i) {
    return Text(i.physical);
}
solaris_zone ZoneOfProcess(Of, const process& p) {
    return ZoneOfProcPid(std::atoi(p.idText.c_str()));
}
process InitProcessOfZone(Of, const solaris_zone& zone) {
    return numberedprocess_of_world(static_cast<std::uint64_t>(zone.getInitPID()));
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<solaris_zone, FingerprintingChoice::notFingerprinted> zoneType;
const Type<solaris_zone_network_interface, FingerprintingChoice::notFingerprinted> interfaceType;
const Prop namedZone("zone", "zones", &NamedZoneOfWorld);
const Prop zoneByUuid("zone", "zones", &ZoneNamedByUUID);
const Prop numberedZone("zone", "zones", &NumberedZoneOfWorld);
const IteratedPropertyOfWorld<solaris_zone_iterator, solaris_zone>
    zones("zone", "zones", &solaris_zone_iterator::First, &solaris_zone_iterator::Next);
const Cast<solaris_zone, inspector_string> zoneAsString("string", &ZoneAsString, pure);
const Prop id("id", "ids", &IDOfZone);
const Prop uuidOfZone("uuid", "uuids", &UUIDOfZone);
const Prop path("path", "paths", &PathOfZone);
const Prop name("name", "names", &NameOfZone);
const Prop executionState("execution state", "execution states", &ExecutionStateOfZone);
const Prop exclusiveIp("exclusive ip", "exclusive ips", &ExclusiveIPOfZone);
const Prop brand("brand", "brands", &BrandOfZone);
const Prop memoryCap("physical memory cap", "physical memory caps", &PhysicalMemoryCapOfZone);
const Prop schedulingClass("scheduling class", "scheduling classes", &SchedulingClassOfZone);
const IteratedPropertyOfObject<BootArgIterator, inspector_string, solaris_zone>
    bootArgs("boot argument", "boot arguments", &BootArgIterator::First, &BootArgIterator::Next);
const Prop bootArg("boot argument", "boot arguments", &BootArgOfZone);
const Prop autoboot("autoboot value", "autoboot values", &AutobootOfZone);
const IteratedPropertyOfObject<PkgDirIterator, inspector_string, solaris_zone>
    pkgDirs("inherited package directory", "inherited package directories", &PkgDirIterator::First,
            &PkgDirIterator::Next);
const Prop interfaceByName("network interface", "network interfaces", &NetworkInterfaceOfZone);
const IteratedPropertyOfObject<NetworkIterator, solaris_zone_network_interface, solaris_zone>
    interfaces("network interface", "network interfaces", &NetworkIterator::First,
               &NetworkIterator::Next);
const Prop comment("comment", "comments", &CommentOfZone);
const Prop configurationState("configuration state", "configuration states",
                              &ConfigurationStateOfZone);
const Prop interfaceName("name", "names", &NameOfZoneNetworkInterface);
const Prop interfaceAddress("address", "addresses", &AddressOfZoneNetworkInterface);
const Cast<solaris_zone_network_interface, inspector_string>
    interfaceAsString("string", &ZoneNetworkInterfaceAsString, pure);
const Prop zoneOfProcess("zone", "zones", &ZoneOfProcess);
const Prop initProcess("init process", "init processes", &InitProcessOfZone);

} // namespace
