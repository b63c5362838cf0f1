// Support for the application-usage tests: the usage settings in a temporary configuration, a
// statistics folder, stored files written and read back byte by byte independently of the code
// under test, and a described set of running programs.
#pragma once

#include "agent/main/ProcessTable.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace UsageTest {

inline UStringRef<UTF8> Ref(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

// One stored record, in the fields the tests look at.
struct Record {
    std::uint32_t runCount = 0;
    std::int64_t firstSeen = 0, lastStart = 0, lastSeen = 0, totalRunTime = 0;
    std::uint64_t size = 0;
    std::string version;
    std::string path;
};

inline void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(value >> shift));
}

inline std::uint64_t Get(const std::string& in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | static_cast<std::uint8_t>(in.at(at + static_cast<std::size_t>(i)));
    return value;
}

// The 80 bytes that versions 4 and 5 of the record share: run count, a reserved word, the four
// times, the size and the version text.
inline void PutRecordBody(std::string& out, const Record& r) {
    Put(out, r.runCount, 4);
    Put(out, 0, 4);
    for (const std::int64_t time : {r.firstSeen, r.lastStart, r.lastSeen, r.totalRunTime})
        Put(out, static_cast<std::uint64_t>(time), 8);
    Put(out, r.size, 8);
    std::string version = r.version;
    version.resize(32, '\0');
    out += version;
}

// A version-5 file of `records`, with `count` in its header (records.size() when negative).
inline std::string Version5(const std::vector<Record>& records, long count = -1) {
    std::string out;
    Put(out, 5, 4);
    Put(out, count < 0 ? records.size() : static_cast<std::uint64_t>(count), 4);
    for (const Record& r : records) {
        PutRecordBody(out, r);
        Put(out, 0, 8);
    }
    for (const Record& r : records) {
        Put(out, r.path.size(), 4);
        out += r.path;
    }
    return out;
}

// The records of a version-5 file.
inline std::vector<Record> ReadVersion5(const std::string& file) {
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(Get(file, 0, 4), 5u);
    const std::size_t count = Get(file, 4, 4);
    std::vector<Record> records(count);
    std::size_t at = 8;
    for (Record& r : records) {
        r.runCount = static_cast<std::uint32_t>(Get(file, at, 4));
        r.firstSeen = static_cast<std::int64_t>(Get(file, at + 8, 8));
        r.lastStart = static_cast<std::int64_t>(Get(file, at + 16, 8));
        r.lastSeen = static_cast<std::int64_t>(Get(file, at + 24, 8));
        r.totalRunTime = static_cast<std::int64_t>(Get(file, at + 32, 8));
        r.size = Get(file, at + 40, 8);
        r.version = file.substr(at + 48, 32);
        r.version.resize(r.version.find('\0') == std::string::npos ? 32 : r.version.find('\0'));
        at += 88;
    }
    for (Record& r : records) {
        const std::size_t length = Get(file, at, 4);
        r.path = file.substr(at + 4, length);
        at += 4 + length;
    }
    EXPECT_EQ(at, file.size());
    return records;
}

// The numbers i from 0 up of the first `count` keys whose fixed hash, `fixedHashOf(i)`, leaves
// one remainder by `modulus` (the slots or buckets of a table): what a user who knows a hash that
// is the same in every process searches for offline, so that its keys share one slot.
template <class FixedHashOf>
std::vector<std::uint64_t> CollidingKeys(std::size_t count, std::uint64_t modulus,
                                         const FixedHashOf& fixedHashOf) {
    std::vector<std::uint64_t> found;
    std::uint64_t wanted = 0;
    for (std::uint64_t i = 0; found.size() < count; ++i) {
        const std::uint64_t remainder = fixedHashOf(i) % modulus;
        if (found.empty()) wanted = remainder;
        if (remainder == wanted) found.push_back(i);
    }
    return found;
}

// `prefix`, the six hexadecimal digits of `i` and `suffix`, made in `buffer`, off the heap, so
// that a search of millions stays quick in a sanitised build.
template <std::size_t size>
std::string_view NumberedKey(std::string_view prefix, std::uint64_t i, char (&buffer)[size],
                             std::string_view suffix = {}) {
    if (prefix.size() + 6 + suffix.size() > size || i >> 24 != 0)
        throw std::length_error("no such key");
    std::memcpy(buffer, prefix.data(), prefix.size());
    for (std::size_t digit = 0; digit < 6; ++digit)
        buffer[prefix.size() + digit] = "0123456789abcdef"[(i >> (20 - 4 * digit)) & 0xf];
    if (!suffix.empty()) std::memcpy(buffer + prefix.size() + 6, suffix.data(), suffix.size());
    return std::string_view(buffer, prefix.size() + 6 + suffix.size());
}

// The hash executables of one name were once told apart by: FNV-1a of the text with ASCII
// letters folded, from an earlier part's hash, and a fixed finaliser. It is the same in every
// process, so that a user works out offline which of its paths share a bucket.
inline std::uint64_t FixedFoldedHash(std::string_view text, std::uint64_t hash) {
    std::uint64_t h = 0xcbf29ce484222325u ^ hash;
    for (const char c : text) {
        const auto unit = static_cast<unsigned char>(c);
        h = (h ^ (unit >= 'A' && unit <= 'Z' ? unit + 32u : unit)) * 0x100000001b3u;
    }
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdu;
    return h ^ (h >> 33);
}

// The buckets of a std::unordered_multimap once `count` keys were added one by one, and of a
// std::unordered_map with room reserved for `count`: the rehash policy is the same for every
// key and value type.
inline std::uint64_t BucketsAfterAdding(std::size_t count) {
    std::unordered_multimap<std::uint64_t, std::uint32_t> map;
    for (std::size_t i = 0; i < count; ++i)
        map.emplace(i, 0);
    return map.bucket_count();
}
inline std::uint64_t BucketsReserved(std::size_t count) {
    std::unordered_map<std::uint64_t, std::uint32_t> map;
    map.reserve(count);
    return map.bucket_count();
}

// Ends every program of the shared table and forgets every entry, with summaries off so that
// nothing is written, so that only the test's own follow.
inline void ForgetEveryEntry(ProcessTable& table) {
    table.RefreshConfigurationStatistics(FileLocation());
    table.SetProcessLister([](const auto&) {});
    table.BeginLoop();
    table.SetMaxEndedEntries(0);
    table.BeginLoop();
    table.SetMaxEndedEntries(ProcessTable::cMaxEndedEntries);
    ASSERT_EQ(table.GetProcessCount(), 0u);
}

// The usage settings in a configuration of its own, and a statistics folder.
class UsageFixture : public ConfigFilesFixture {
protected:
    UsageFixture() { folder.WriteFile("zelclient.config", ""); }
    ~UsageFixture() override {
        // Leave the shared table with summaries off, so that nothing is written at exit.
        table.RefreshConfigurationStatistics(FileLocation());
        table.SetProcessLister(nullptr);
    }

    static void Setting(const std::string& name, const std::string& value) {
        const std::string key =
            "Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_UsageManager_" + name;
        ASSERT_TRUE(SetRegString(0, Ref(key), Ref("value"), Ref(value)));
    }
    // Summaries on for the programs of `list`, path tracking as given; applied to the table.
    void Track(const std::string& list, bool pathTracking = false) {
        Setting("EnableAppUsageSummary", "1");
        Setting("EnableAppUsageSummaryPath", pathTracking ? "1" : "0");
        Setting("EnableAppUsageSummaryApps", list);
        table.RefreshConfigurationStatistics(Folder());
    }
    FileLocation Folder() const { return FileLocation(Ref(statistics.Path())); }
    void ForgetEveryEntry() { UsageTest::ForgetEveryEntry(table); }

    void Running(std::vector<std::string> paths) {
        table.SetProcessLister([paths](const auto& found) {
            for (const std::string& path : paths)
                found(Ref(path));
        });
    }

    std::string StatPath(const std::string& identity) const {
        return statistics.Child(identity + ".stat");
    }
    bool Exists(const std::string& path) const {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0;
    }
    std::string Read(const std::string& identity) const {
        return Testing::ReadWholeFile(StatPath(identity));
    }
    void Store(const std::string& identity, const std::string& content) const {
        statistics.WriteFile(identity + ".stat", content);
    }

    // The usage summary of `identity` as records; false when there is none.
    bool Usage(const std::string& identity, std::vector<Record>& records,
               std::uint32_t& running) const {
        ProcessStatImage* image = nullptr;
        std::uint32_t count = 0;
        if (!table.GetAppUsage(Ref(identity), image, count, running,
                               [](unsigned bytes) { return std::calloc(bytes, 1); }))
            return false;
        records.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            const ProcessEntryImage& r = image->Records()[i];
            const auto* version = reinterpret_cast<const char*>(r.version);
            Record record{r.runCount,
                          r.firstSeen,
                          r.lastStart,
                          r.lastSeen,
                          r.totalRunTime,
                          r.size,
                          std::string(version, strnlen(version, sizeof r.version)),
                          ""};
            if (r.path)
                record.path = std::string(reinterpret_cast<const char*>(r.path->Ref().begin()),
                                          r.path->Ref().SizeInUnits());
            records.push_back(record);
        }
        EXPECT_EQ(image->version, 5u);
        FreeProcessStatImagePaths(*image, count);
        std::free(image);
        return true;
    }

    Testing::TemporaryFolder statistics;
    ProcessTable& table = ProcessTable::TheProcessTable();
};

} // namespace UsageTest
