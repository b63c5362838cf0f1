// The processor, memory and virtualization stand-ins over a machine of the test's own, with
// malformed and missing files.
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "platform/hardware/UnixProcessors.h"
#include "platform/hardware/UnixVirtualization.h"
#include "platform/hardware/tests/HardwareFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using hardwaretests::HardwareFixture;

TEST(UnixProcessors, StatusInfoAndCount) {
    HardwareFixture machine;
    EXPECT_EQ(UnixPlatform::ConfiguredProcessorCount(), -1);
    machine.AddProcessor({0, 0, 0});
    machine.AddProcessor({3, 0, 1, false});
    machine.Write("sys/devices/system/cpu/cpufreq", "a file, not a processor");
    EXPECT_EQ(UnixPlatform::ConfiguredProcessorCount(), 2);
    EXPECT_EQ(UnixPlatform::ProcessorStatus(0), UnixPlatform::processorOnline);
    EXPECT_EQ(UnixPlatform::ProcessorStatus(3), UnixPlatform::processorOffline);
    errno = 0;
    EXPECT_EQ(UnixPlatform::ProcessorStatus(1), -1);
    EXPECT_EQ(errno, EINVAL);
    UnixPlatform::ProcessorInformation info;
    ASSERT_TRUE(UnixPlatform::ProcessorInfo(0, info));
    EXPECT_EQ(info.clockMHz, 2400);
    EXPECT_EQ(info.fpuTypes, "i387 compatible");
    EXPECT_FALSE(UnixPlatform::ProcessorInfo(2, info));
}

// The first line of "online" decides, blanks around it aside; a processor "folder" that is a
// file does not exist. A reading and a single call answer alike.
TEST(UnixProcessors, TheOnlineFileDecidesTheStatus) {
    struct Case {
        const char* online;
        int status;
    };
    const Case cases[] = {
        {"0\n", UnixPlatform::processorOffline},      {"0", UnixPlatform::processorOffline},
        {" 0 \n1\n", UnixPlatform::processorOffline}, {"1\n", UnixPlatform::processorOnline},
        {"", UnixPlatform::processorOnline},          {"00\n", UnixPlatform::processorOnline},
        {"\n0\n", UnixPlatform::processorOnline}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.online);
        HardwareFixture machine;
        machine.AddProcessor({0, 0, 0});
        machine.Write("sys/devices/system/cpu/cpu0/online", c.online);
        machine.Write("sys/devices/system/cpu/cpu1", "a file");
        EXPECT_EQ(UnixPlatform::ProcessorStatus(0), c.status);
        UnixPlatform::ProcessorReading reading = UnixPlatform::ReadProcessors();
        EXPECT_EQ(reading.Status(0), c.status);
        errno = 0;
        EXPECT_EQ(reading.Status(1), -1);
        EXPECT_EQ(errno, EINVAL);
    }
}

// Where the processors folder lists its online processors, that list answers for every
// processor in one reading: an id of the list is online, another id with a folder offline (a
// processor's own "online" file no longer asked), and an id without a folder of its exact name
// does not exist.
TEST(UnixProcessors, TheFoldersOnlineListDecidesTheStatus) {
    HardwareFixture machine;
    for (int id = 0; id < 5; ++id)
        machine.AddProcessor({id, 0, id});
    machine.Write("sys/devices/system/cpu/cpu0/online", "0\n");
    machine.Write("sys/devices/system/cpu/cpu01/online", "1\n");
    machine.Write("sys/devices/system/cpu/cpu7", "a file, not a processor");
    machine.Write("sys/devices/system/cpu/online", "0-1,3\n");
    const int expected[] = {UnixPlatform::processorOnline, UnixPlatform::processorOnline,
                            UnixPlatform::processorOffline, UnixPlatform::processorOnline,
                            UnixPlatform::processorOffline};
    UnixPlatform::ProcessorReading reading = UnixPlatform::ReadProcessors();
    std::vector<std::string> opened;
    UnixPlatform::SetFolderOpenHookForTesting([&](const char* name) { opened.push_back(name); });
    for (int id = 0; id < 5; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(reading.Status(id), expected[id]);
        EXPECT_EQ(UnixPlatform::ProcessorStatus(id), expected[id]);
    }
    UnixPlatform::SetFolderOpenHookForTesting({});
    for (const std::string& name : opened)
        EXPECT_NE(name.rfind("cpu", 0), 0u) << name;
    for (int id : {5, 7, -1}) {
        SCOPED_TRACE(id);
        errno = 0;
        EXPECT_EQ(reading.Status(id), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(UnixPlatform::ConfiguredProcessorCount(), 6);
    UnixPlatform::ProcessorInformation info;
    ASSERT_TRUE(UnixPlatform::ProcessorInfo(2, info, reading));
    EXPECT_EQ(info.state, UnixPlatform::processorOffline);
}

// A list that does not read as numbers and ranges leaves each processor's own file to answer.
TEST(UnixProcessors, AMalformedOnlineListLeavesTheProcessorsFiles) {
    for (const char* list : {"", "\n", "a", "0-", "-1", "3-1", "0,,1", "0-1 2", "99999999999"}) {
        SCOPED_TRACE(list);
        HardwareFixture machine;
        machine.AddProcessor({0, 0, 0});
        machine.AddProcessor({1, 0, 1, false});
        machine.Write("sys/devices/system/cpu/online", list);
        UnixPlatform::ProcessorReading reading = UnixPlatform::ReadProcessors();
        EXPECT_EQ(reading.Status(0), UnixPlatform::processorOnline);
        EXPECT_EQ(reading.Status(1), UnixPlatform::processorOffline);
        EXPECT_EQ(UnixPlatform::ProcessorStatus(1), UnixPlatform::processorOffline);
    }
}

TEST(UnixProcessors, StatisticsSkipMalformedBlocks) {
    HardwareFixture machine;
    EXPECT_FALSE(UnixPlatform::ReadProcessorStatistics().has_value());
    machine.Write("proc/cpuinfo",
                  "processor : x\nphysical id : 0\n\n"
                  "garbage without colon\n"
                  "processor : 1\nphysical id : -3\ncore id : 18446744073709551616\n"
                  "model name : M\n\n"
                  "processor : 2\nphysical id : 7\n");
    const auto statistics = UnixPlatform::ReadProcessorStatistics();
    ASSERT_TRUE(statistics.has_value());
    ASSERT_EQ(statistics->size(), 2u);
    EXPECT_FALSE((*statistics)[0].chipId.has_value());
    EXPECT_FALSE((*statistics)[0].coreId.has_value());
    EXPECT_EQ((*statistics)[0].brand, "M");
    EXPECT_EQ((*statistics)[0].state, "off-line");
    EXPECT_EQ((*statistics)[1].chipId, 7u);
}

// Lines end at a line feed, a carriage return before it is a blank, the last line needs no end,
// and a line of blanks alone separates blocks as an empty one does.
TEST(UnixProcessors, CpuInfoLinesAndTheirEnds) {
    HardwareFixture machine;
    machine.Write("proc/cpuinfo", "processor\t: 0\r\nmodel name\t:  A  B \r\n \t \n"
                                  "processor : 1\ncpu MHz : 1200.9\n\n"
                                  "processor : 2\nphysical id : 4");
    const UnixPlatform::ProcessorReading reading = UnixPlatform::ReadProcessors();
    ASSERT_EQ(reading.Blocks().size(), 3u);
    EXPECT_EQ(reading.Blocks()[0].processor, 0u);
    EXPECT_EQ(reading.Blocks()[0].brand, "A  B");
    EXPECT_EQ(reading.Blocks()[1].clockMHz, 1200);
    EXPECT_EQ(reading.Blocks()[2].processor, 2u);
    EXPECT_EQ(reading.Blocks()[2].chipId, 4u);
}

// A reading made for a walk: "cpuinfo" blocks of the first line of each name, the machine type,
// and each status as it was when the walk first asked, while a new reading sees the change.
TEST(UnixProcessors, AReadingReadsEachFileOnce) {
    HardwareFixture machine;
    machine.AddProcessor({0, 0, 0});
    machine.AddProcessor({1, 0, 1});
    machine.Write("proc/cpuinfo", "processor : 0\ncpu MHz : 1800.5\ncpu MHz : 900\nfpu : yes\n"
                                  "fpu : no\nphysical id : x\nphysical id : 2\n\n\n"
                                  "processor : 1\nfpu : no\nmodel name : First\n"
                                  "model name : Second\n");
    UnixPlatform::ProcessorReading reading = UnixPlatform::ReadProcessors();
    ASSERT_TRUE(reading.HasCpuInfo());
    ASSERT_EQ(reading.Blocks().size(), 2u);
    EXPECT_FALSE(reading.Blocks()[0].chipId.has_value());
    EXPECT_EQ(reading.Blocks()[1].brand, "First");
    EXPECT_FALSE(reading.Machine().empty());

    UnixPlatform::ProcessorInformation info;
    ASSERT_TRUE(UnixPlatform::ProcessorInfo(0, info, reading));
    EXPECT_EQ(info.clockMHz, 1800);
    EXPECT_EQ(info.fpuTypes, "i387 compatible");
    EXPECT_EQ(info.type, reading.Machine());
    EXPECT_EQ(info.state, UnixPlatform::processorOnline);
    ASSERT_TRUE(UnixPlatform::ProcessorInfo(1, info, reading));
    EXPECT_EQ(info.fpuTypes, "");
    EXPECT_EQ(info.clockMHz, 0);

    machine.Write("sys/devices/system/cpu/cpu0/online", "0\n");
    EXPECT_EQ(reading.Status(0), UnixPlatform::processorOnline);
    ASSERT_TRUE(UnixPlatform::ReadProcessorStatistics(reading).has_value());
    EXPECT_EQ(UnixPlatform::ReadProcessorStatistics(reading)->front().state, "on-line");
    EXPECT_EQ(UnixPlatform::ReadProcessors().Status(0), UnixPlatform::processorOffline);
    EXPECT_EQ(UnixPlatform::ReadProcessorStatistics()->front().state, "off-line");
    for (int repeat = 0; repeat < 2; ++repeat) {
        errno = 0;
        EXPECT_EQ(reading.Status(2), -1);
        EXPECT_EQ(errno, EINVAL);
    }
}

TEST(UnixVirtualization, SerialIsCutToTheBuffer) {
    HardwareFixture machine;
    char buffer[8];
    errno = 0;
    EXPECT_EQ(UnixPlatform::V12nChassisSerial(buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, ENOENT);
    machine.Write("sys/class/dmi/id/chassis_serial", "ABCDEFGHIJ\n");
    EXPECT_EQ(UnixPlatform::V12nChassisSerial(buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "ABCDEFG");
}

TEST(UnixVirtualization, RolesFailWithTheGivenError) {
    HardwareFixture machine;
    machine.Write("etc/v12n/roles", "-1 13\n");
    errno = 0;
    EXPECT_EQ(UnixPlatform::V12nDomainRoles(), -1);
    EXPECT_EQ(errno, EACCES);
}

} // namespace
