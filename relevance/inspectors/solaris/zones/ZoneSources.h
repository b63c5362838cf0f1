// Where zones are known from: the zone index file (ZoneIndexFileReader), one zone's configuration
// file (ZoneConfigFile), what the kernel and the index say of one zone (ZoneCoreState), and the
// two merged into one list with lookups by name, id and UUID (ZoneLister). Nothing is cached:
// every listing and lookup reads the index file and asks the kernel again.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ZoneIndexFileReader {
public:
    struct ZoneInfo {
        std::string state;
        std::string path;
        std::string uuid; // lower case; empty when the line has none
    };
    using Entry = std::pair<std::string, ZoneInfo>;

    // "/etc/zones/index", below the platform root.
    static const char* s_indexFilePath;

    // The next pair, last valid line first; null at the end. The first call reads the file;
    // FileIOError when it cannot be read. The pointer stays valid until the next call.
    const Entry* nextZone();
    template <class Output>
    void allZones(Output output) {
        notRead_ = true;
        while (const Entry* entry = nextZone())
            *output++ = *entry;
    }
    // False with `info` set when a line of that name exists (first in file order); true when none.
    bool zoneWithName(const std::string& name, ZoneInfo& info);
    // As zoneWithName, by UUID ignoring case; the line's name goes to `name`.
    bool zoneWithUUID(const std::string& uuid, std::string& name, ZoneInfo& info);

    // One index line parsed; false for a line that is skipped.
    static bool ParseLine(const std::string& line, std::string& name, ZoneInfo& info);

private:
    static std::vector<Entry> ReadAll();

    bool notRead_ = true;
    std::vector<Entry> entries_;
    Entry current_;
};

class ZoneCoreState {
public:
    ZoneCoreState() = default;
    ZoneCoreState(std::string state, std::string path, std::string uuid)
        : state_(std::move(state)), path_(std::move(path)), uuid_(std::move(uuid)) {}
    ZoneCoreState(std::string state, std::string path, std::string uuid, long id)
        : state_(std::move(state)), path_(std::move(path)), uuid_(std::move(uuid)), id_(id),
          hasId_(true) {}

    // NoSuchObject when the kernel does not know the zone.
    long getID() const;
    bool hasID() const { return hasId_; }
    const std::string& state() const { return state_; }
    const std::string& path() const { return path_; }
    const std::string& uuid() const { return uuid_; }
    void swap(ZoneCoreState& other) noexcept;

private:
    std::string state_;
    std::string path_;
    std::string uuid_;
    long id_ = 0;
    bool hasId_ = false;
};

class ZoneConfigFile {
public:
    struct Network {
        std::string address;
        std::string physical;
    };

    // Reads "/etc/zones/<name>.xml" (below the platform root); true on failure, which leaves the
    // object as it was. A libxml2 binding failure is raised.
    bool read(const std::string& name, const std::string& expectedPath);
    bool isLoaded() const { return state_.loaded; }

    // Each raises InspectorInternalError before a successful read.
    const std::string& getPath() const;
    bool getAutoboot() const; // NoSuchObject when not set
    const std::string& getIPType() const;
    const std::vector<std::string>& getBootArgs() const;
    const std::string& getBrand() const;
    const std::string& getSchedulingClass() const;
    const std::vector<std::string>& getInheritedPkgDirs() const;
    const std::vector<Network>& getNetworks() const;
    const std::string& getComment() const;      // NoSuchObject when not set
    std::uint64_t getPhysicalMemoryCap() const; // NoSuchObject when 0

    struct InternalState {
        bool loaded = false;
        std::string path;
        bool autoboot = false;
        bool autobootSet = false;
        std::string ipType;
        std::vector<std::string> bootArgs;
        std::string brand;
        std::string schedulingClass;
        std::vector<std::string> inheritedPkgDirs;
        std::vector<Network> networks;
        std::string comment;
        bool commentSet = false;
        std::uint64_t physicalMemoryCap = 0;
    };

private:
    const InternalState& Loaded() const;
    InternalState state_;
};

class ZoneLister {
public:
    using Entry = std::pair<std::string, ZoneCoreState>;

    // The next zone, in descending order of name; null at the end.
    const Entry* nextZone();
    template <class Output>
    void allZones(Output output) {
        notBuilt_ = true;
        while (const Entry* entry = nextZone())
            *output++ = *entry;
    }
    // Each true when no such zone exists, leaving the outputs unchanged.
    bool zoneWithName(const std::string& name, ZoneCoreState& core);
    bool zoneWithID(long id, std::string& name, ZoneCoreState& core);
    bool zoneWithUUID(const std::string& uuid, std::string& name, ZoneCoreState& core);

private:
    static std::vector<Entry> Merge();

    bool notBuilt_ = true;
    std::vector<Entry> entries_;
    Entry current_;
};
