// Test support: a machine of the test's own below a temporary platform root, with processor
// folders, "cpuinfo" blocks, "meminfo" and the identity files of the hardware stand-ins.
#pragma once

#include "platform/root/UnixPlatformRoot.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <filesystem>
#include <string>

namespace hardwaretests {

struct FixtureProcessor {
    int id;
    int chip;
    int core;
    bool online = true;
    std::string brand = "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz";
    int mhz = 2400;
};

class HardwareFixture {
public:
    HardwareFixture() : root_(UnixPlatform::platformRootVariable, folder_.Path()) {}

    // A file below the root, with its folders.
    void Write(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(
            std::filesystem::path(folder_.Child(name)).parent_path());
        folder_.WriteFile(name, content);
    }
    void AddProcessor(const FixtureProcessor& p) {
        const std::string folder = "sys/devices/system/cpu/cpu" + std::to_string(p.id);
        std::filesystem::create_directories(folder_.Child(folder));
        if (!p.online) Write(folder + "/online", "0\n");
        cpuinfo_ += "processor\t: " + std::to_string(p.id) + "\nvendor_id\t: GenuineIntel\n" +
                    "model name\t: " + p.brand + "\ncpu MHz\t\t: " + std::to_string(p.mhz) +
                    ".000\nphysical id\t: " + std::to_string(p.chip) +
                    "\ncore id\t\t: " + std::to_string(p.core) + "\nfpu\t\t: yes\n" +
                    "flags\t\t: " + flags_ + "\n\n";
        Write("proc/cpuinfo", cpuinfo_);
    }
    // Chips × cores × threads processors, numbered from 0.
    void AddMachine(int chips, int cores, int threads) {
        int id = 0;
        for (int chip = 0; chip < chips; ++chip)
            for (int core = 0; core < cores; ++core)
                for (int thread = 0; thread < threads; ++thread)
                    AddProcessor({id++, chip, core});
    }
    void SetFlags(const std::string& flags) { flags_ = flags; }
    const std::string& Path() const { return folder_.Path(); }

private:
    Testing::TemporaryFolder folder_;
    Testing::ScopedEnvironment root_;
    std::string cpuinfo_;
    std::string flags_ = "fpu sse2";
};

} // namespace hardwaretests
