// The product family's services: the fixed table of their names, process names, packages and
// folders, and the relevance "service" over it. A service exists when its SVR4 package is
// installed with a version; it runs when a process of its name runs.
#include "files/inspectors/system/ServiceInspectors.h"

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/io/system/ProcessNames.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/processes/ProcessInspectors.h"
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"
#include "relevance/inspectors/svr4/PackageLookup.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/types/core/Boolean.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

struct ServiceRow {
    std::string_view name;
    std::string_view processName;
    std::string_view packageName;
    std::string_view folder;
};

constexpr std::array<ServiceRow, 8> kServiceTable{{
    {"ZELRelay", "ZELRelay", "ZELRelay", "/opt/ZELRelay"},
    {"ZELClient", "ZELClient", "ZELagent", "/opt/ZELClient"},
    {"ZELRootServer", "ZELRootServer", "ZELRootServer", "/opt/ZELServer"},
    {"Keldrun", "ZELKeldrun", "ZELRootServer", "/opt/ZELServer"},
    {"Sorvik", "ZELSorvik", "ZELRootServer", "/opt/ZELServer"},
    {"ZELPellmarch", "ZELPellmarch", "ZELPellmarch", "/opt/ZELPellmarch"},
    {"ZELDashwellServer", "ZELDashwellServer", "ZELDashwellServer", "/opt/ZELDashwellServer"},
    {"ZELVintrel", "ZELVintrel", "ZELVintrel", "/opt/ZELVintrel"},
}};

// The longest command name that the process table keeps whole.
constexpr std::size_t kShortNameBytes = 15;

const ServiceRow* RowIgnoringCase(const std::string& name) {
    for (const ServiceRow& row : kServiceTable)
        if (Ascii::EqualIgnoringCase(ConstData(row.name), ConstData(name))) return &row;
    return nullptr;
}

std::string RowField(const std::string& name, std::string_view ServiceRow::*field) {
    const ServiceRow* row = RowIgnoringCase(name);
    return row == nullptr ? std::string() : std::string(row->*field);
}

// The file name of the process's executable; empty when its link cannot be read.
std::string ExecutableFileName(const process& p) {
    char path[1024];
    const long pid = stringToPID(p.idText);
    if (pid < 0 || !ProcessIdToPath(static_cast<std::uint32_t>(pid), path, sizeof path)) return {};
    const std::string_view whole(path);
    return std::string(whole.substr(whole.rfind('/') + 1));
}

bool AnyProcessNamed(const std::string& processName) {
    namedprocess_iterator processes;
    try {
        processes.First(UTF8String(processName));
        return true;
    } catch (const NoSuchObject&) {
        return false;
    }
}

bool AnyProcessShortNamed(const std::string& processName) {
    const inspector_string shortName = UTF8String(processName.substr(0, kShortNameBytes));
    namedprocess_iterator processes;
    try {
        for (process p = processes.First(shortName);; p = processes.Next(shortName))
            if (ExecutableFileName(p) == processName) return true;
    } catch (const NoSuchObject&) {
        return false;
    }
}

// The version of the package; false when its record has no VERSION value. NoSuchObject when the
// package is not installed.
bool GetServiceVersion(const std::string& packageName, inspector_version& version) {
    const packageinfo package = package_of_packagedb(UTF8String(packageName), packagedb_of_world());
    const std::optional<std::string>& text = package.Record().version;
    if (!text) return false;
    version = AsVersion(UTF8String(LocalTextAsUTF8(text->data(), text->size())));
    return true;
}

// The service of a row, or nothing when its package has no version; NoSuchObject when the
// package is not installed (looked up before the process table is read).
std::optional<Service> GetServiceByName(const std::string& name, const std::string& packageName,
                                        const std::string& folder, const std::string& processName) {
    Service service;
    if (!GetServiceVersion(packageName, service.version)) return std::nullopt;
    service.state = GetServiceState(processName);
    service.name = name;
    service.processName = processName;
    service.folder = folder;
    service.packageName = packageName;
    return service;
}

std::optional<Service> ServiceOfRow(const std::string& name) {
    return GetServiceByName(GetZELServicePrintableName(name), GetZELServicePackageName(name),
                            GetZELServiceFolderName(name), GetZELServiceProcessName(name));
}

bool Yield(InspectorResult<Service> result, std::optional<Service> service) {
    if (!service) return false;
    result.Construct(std::move(*service));
    return true;
}

bool NamedService(InspectorResult<Service> result, const inspector_string& index) {
    const std::string name = UTF8Bytes(index);
    return IsZELService(name) && Yield(result, ServiceOfRow(name));
}

bool NamedRunningService(InspectorResult<Service> result, const inspector_string& index) {
    const std::string name = UTF8Bytes(index);
    if (!IsZELService(name)) return false;
    std::optional<Service> service = ServiceOfRow(name);
    return service && service->state == ServiceState::running && Yield(result, std::move(service));
}

bool RelayService(InspectorResult<Service> result) {
    return Yield(result, ServiceOfRow("ZELRelay"));
}

bool PrimaryRelayService(InspectorResult<Service> result) {
    return Yield(result, ServiceOfRow("ZELRootServer"));
}

bool ProxyAgentService(InspectorResult<Service>) {
    return false;
}

bool PellmarchService(InspectorResult<Service> result) {
    return Yield(result, ServiceOfRow("ZELPellmarch"));
}

bool VintrelService(InspectorResult<Service> result) {
    return Yield(result, ServiceOfRow("ZELVintrel"));
}

bool DashwellService(InspectorResult<Service> result) {
    return Yield(result, ServiceOfRow("ZELDashwellServer"));
}

const char* StateText(ServiceState state) {
    switch (state) {
    case ServiceState::running:
        return "Running";
    case ServiceState::stopped:
        return "Stopped";
    }
    return "Unknown";
}

bool ServiceStateProperty(InspectorResult<inspector_string> result, Of, const Service& service) {
    result.Construct(UTF8String(StateText(service.state)));
    return true;
}

inspector_version ServiceVersionProperty(Of, const Service& service) {
    return service.version;
}

boolean ServiceRunningProperty(Of, const Service& service) {
    return boolean(service.state == ServiceState::running);
}

binary_string BinaryText(const std::string& bytes) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return binary_string(UStringRef<Binary8Bit>(begin, begin + bytes.size()));
}

std::string ImagePathBytes(const Service& service) {
    return service.folder + "/" + service.processName;
}

bool ServiceImagePath(InspectorResult<inspector_string> result, Of, const Service& service) {
    if (service.folder.empty()) return false;
    const std::string path = ImagePathBytes(service);
    result.Construct(UTF8String(LocalTextAsUTF8(path.data(), path.size())));
    return true;
}

bool ServiceFile(InspectorResult<file> result, Of, const Service& service) {
    if (service.folder.empty()) return false;
    result.Construct(FileOfWorldBinaryName(BinaryText(ImagePathBytes(service))));
    return true;
}

bool ServiceFolder(InspectorResult<folder> result, Of, const Service& service) {
    if (service.folder.empty()) return false;
    result.Construct(FolderOfWorldBinaryName(BinaryText(service.folder)));
    return true;
}

inspector_string AsString(const Service& service) {
    return UTF8String("\"" + service.name + "\" \"" + service.processName + "\" \"" +
                      StateText(service.state) + "\"");
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Service, FingerprintingChoice::notFingerprinted> serviceType;
const PropertyByIndexOfWorld<Service, inspector_string> service("service", "services",
                                                                &NamedService);
const PropertyByIndexOfWorld<Service, inspector_string>
    runningService("running service", "running services", &NamedRunningService);
const PropertyOfWorld<Service> relayService("relay service", "relay services", &RelayService);
const PropertyOfWorld<Service> mainGatherService("main gather service", "main gather services",
                                                 &PrimaryRelayService);
const PropertyOfWorld<Service> proxyAgentService("proxy agent service", "proxy agent services",
                                                 &ProxyAgentService);
const PropertyOfWorld<Service> pellmarchService("pellmarch service", "pellmarch services",
                                                &PellmarchService);
const PropertyOfWorld<Service> vintrelService("vintrel service", "vintrel services",
                                              &VintrelService);
const PropertyOfWorld<Service> dashwellService("dashwell service", "dashwell services",
                                               &DashwellService);
const Prop state("state", "states", &ServiceStateProperty);
const Prop version("version", "versions", &ServiceVersionProperty);
const Prop running("running", "runnings", &ServiceRunningProperty);
const Prop imagePath("image path", "image paths", &ServiceImagePath);
const Prop serviceFile("file", "files", &ServiceFile);
const Prop serviceFolder("folder", "folders", &ServiceFolder);
const Cast<Service, inspector_string> serviceAsString("string", &AsString, pure);

} // namespace

bool IsZELService(const std::string& name) {
    for (const ServiceRow& row : kServiceTable)
        if (row.name == name) return true;
    return false;
}

std::string GetZELServicePrintableName(const std::string& name) {
    return RowField(name, &ServiceRow::name);
}

std::string GetZELServiceProcessName(const std::string& name) {
    return RowField(name, &ServiceRow::processName);
}

std::string GetZELServicePackageName(const std::string& name) {
    return RowField(name, &ServiceRow::packageName);
}

std::string GetZELServiceFolderName(const std::string& name) {
    return RowField(name, &ServiceRow::folder);
}

ServiceState GetServiceState(const std::string& processName) {
    if (AnyProcessNamed(processName)) return ServiceState::running;
    if (processName.size() > kShortNameBytes && AnyProcessShortNamed(processName))
        return ServiceState::running;
    return ServiceState::stopped;
}
