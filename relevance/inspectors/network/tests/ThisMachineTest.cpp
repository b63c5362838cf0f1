// The enumeration of this machine's real interfaces, compared with what the kernel shows
// elsewhere: one link-level record per entry of /sys/class/net, the addresses that `ip -o addr`
// lists, and each adapter's hardware address from /sys/class/net/<name>/address.
#include "relevance/inspectors/network/NetworkAdapter.h"

#include "foundation/io/net/IPAddressText.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::set<std::string> SysClassNetNames() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net"))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string Text(const IPAddressUnified& address) {
    const auto text =
        IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed, 0, false, 0);
    const ConstData bytes = text.Bytes();
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

// "device family address" for each line of `ip -o addr`, with the IPv4 prefix length; none when
// the program cannot be run.
std::optional<std::multiset<std::string>> IpAddresses() {
    FILE* pipe = ::popen("ip -o addr 2>/dev/null", "r");
    if (pipe == nullptr) return std::nullopt;
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    if (::pclose(pipe) != 0 || output.empty()) return std::nullopt;
    std::multiset<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string index, device, family, address;
        words >> index >> device >> family >> address;
        if (family == "inet6") address = address.substr(0, address.find('/'));
        lines.insert(device + " " + family + " " + address);
    }
    return lines;
}

class ThisMachine : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
};

TEST_P(ThisMachine, OneLinkLevelRecordPerInterfaceThenTheAddresses) {
    const IFAddrList list;
    std::set<std::string> links;
    std::multiset<std::string> addresses;
    bool seenIPv6 = false;
    for (IFAddr a(list.Head()); a.Exists(); a = IFAddr(a.Record()->ifa_next)) {
        const std::uint16_t family = a.Family();
        if (family == familyLink) {
            EXPECT_TRUE(addresses.empty()) << "link-level record after the addresses";
            EXPECT_TRUE(links.insert(a.Name()).second) << a.Name();
            continue;
        }
        ASSERT_TRUE(family == familyIPv4 || family == familyIPv6) << a.Name();
        // getifaddrs' order: every IPv4 entry, then every IPv6 entry.
        if (family == familyIPv4) {
            EXPECT_FALSE(seenIPv6) << a.Name();
        }
        seenIPv6 = seenIPv6 || family == familyIPv6;
        const IPAddr ip(a.Record());
        const std::string device = a.Name().substr(0, a.Name().find(':'));
        std::string line =
            device + (family == familyIPv4 ? " inet " : " inet6 ") + Text(ip.Address());
        if (family == familyIPv4) line += "/" + std::to_string(ip.NetMask().prefixLengthOfMask());
        addresses.insert(line);
    }
    EXPECT_EQ(links, SysClassNetNames());
    EXPECT_TRUE(links.count("lo"));
    EXPECT_TRUE(addresses.count("lo inet 127.0.0.1/8"));
    const auto shown = IpAddresses();
    if (!shown) GTEST_SKIP() << "ip cannot be run here";
    EXPECT_EQ(addresses, *shown);
}

TEST_P(ThisMachine, HardwareAddressesOfTheAdapters) {
    const NetworkAdapterMap map(SharingPtr<const IFAddrList>(new IFAddrList()));
    int compared = 0;
    for (const std::string& name : SysClassNetNames()) {
        std::ifstream file("/sys/class/net/" + name + "/address");
        std::string mac;
        std::getline(file, mac);
        mac = Trimmed(mac);
        ASSERT_TRUE(map.count(name)) << name;
        if (mac.size() != 17) continue;
        std::string expected = mac == "00:00:00:00:00:00" ? "" : mac;
        for (char& c : expected)
            if (c == ':') c = '-';
        EXPECT_EQ(map.at(name).MACAddressText(), expected) << name;
        if (!expected.empty()) {
            EXPECT_EQ(
                RelevanceAnswer("mac address of ((adapters of network) whose (name of it = \"" +
                                name + "\"))"),
                expected);
        }
        ++compared;
    }
    EXPECT_GE(compared, 1);
    EXPECT_EQ(RelevanceAnswer("loopback of ((adapters of network) whose (name of it = \"lo\"))"),
              "True");
    EXPECT_EQ(RelevanceAnswer("exists mac address of ((adapters of network) whose (name of it = "
                              "\"lo\"))"),
              "False");
    EXPECT_EQ(RelevanceAnswer("cidr string of ((adapters of network) whose (name of it = \"lo\"))"),
              "127.0.0.0/8");
}

TEST(ThisMachineThreads, EnumerationsOnSeveralThreadsAreIndependent) {
    const IFAddrList reference;
    std::atomic<int> same{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                const IFAddrList list;
                if (list.SameIPAddresses(reference) && list.Count() == reference.Count()) ++same;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(same.load(), 80);
}

INSTANTIATE_TEST_SUITE_P(Locales, ThisMachine, testing::Values("C", "C.UTF-8"));

} // namespace
