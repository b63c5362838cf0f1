// The relevance "zone" and "zone network interface": a zone's name with what the kernel and the
// index say of it, and its configuration file, read on first need and kept. Values both sources
// hold come from the kernel while the zone runs (has an id), else from the configuration file.
#pragma once

#include "relevance/inspectors/solaris/zones/ZoneSources.h"

#include <cstdint>
#include <string>
#include <vector>

class solaris_zone {
public:
    static constexpr const char* inspectorTypeName = "zone";
    static constexpr const char* singularName = "zone";
    static constexpr const char* pluralName = "zones";

    solaris_zone(std::string name, ZoneCoreState core)
        : name(std::move(name)), core(std::move(core)) {}

    long getID() const;
    long getInitPID() const;
    std::string getUUID() const;
    std::string getPath() const;
    const char* getExecutionState() const;
    bool getExclusiveIP() const;
    std::string getBrand() const;
    std::uint64_t getPhysMemCap() const;
    std::string getSchedClass() const;
    std::vector<std::string> getBootArgs() const;
    bool getAutoboot() const;
    std::vector<std::string> getInheritedPkgDirs() const;
    std::vector<ZoneConfigFile::Network> getNetworks() const;
    std::string getComment() const;
    std::string getConfigurationState() const;

    std::string name;
    ZoneCoreState core;

private:
    // The configuration file, read now unless read before; NoSuchObject when it cannot be.
    const ZoneConfigFile& Config() const;
    mutable ZoneConfigFile config;
};

class solaris_zone_network_interface {
public:
    static constexpr const char* inspectorTypeName = "zone network interface";
    std::string address;
    std::string physical;
};

// The zone the process of that id runs in; InsufficientPrivileges when its status record may not
// be read, NoSuchObject when it cannot be read or its zone is not found.
solaris_zone ZoneOfProcPid(long pid);
