// The relevance "service": one service of the product family found on this computer, with the
// version of its package, whether a process of its name runs, and where its program lives. A
// value is a snapshot taken when the world property ran.
#pragma once

#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/version/InspectorVersion.h"

#include <cstdint>
#include <string>

enum class ServiceState : std::uint32_t { running = 0, stopped = 1 };

class Service {
public:
    static constexpr const char* inspectorTypeName = "service";

    std::string name;
    std::string processName;
    std::string folder;
    std::string packageName;
    inspector_version version;
    ServiceState state = ServiceState::stopped;
};

// Whether `name` is one of the product family's service names, byte for byte.
bool IsZELService(const std::string& name);
// The row of a service name compared without regard to case; empty when no row matches.
std::string GetZELServicePrintableName(const std::string& name);
std::string GetZELServiceProcessName(const std::string& name);
std::string GetZELServicePackageName(const std::string& name);
std::string GetZELServiceFolderName(const std::string& name);

// Running when a process of that name runs. The process table keeps only the first 15 bytes of
// a longer command name, so for a longer name a process whose name is those bytes counts when the
// file name of its executable is the whole name.
ServiceState GetServiceState(const std::string& processName);
