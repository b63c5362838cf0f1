// The reading loop of hash checks: 2048-byte chunks from an offset, a budget balance after each,
// and a stop request of the agent that ends the reading, makes the check raise StopRequest and
// so keeps a file that a digest of its first part would have condemned.
#include "agent/actions/downloads/VerifyHash.h"
#include "agent/actions/downloads/tests/DownloadTestFiles.h"

#include "agent/control/ControlManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/evaluator/Interruptor.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DownloadTest;

using V = std::vector<std::string>;

constexpr const char* abcSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";

// A clock on which every balance finds the work share used up, and a helper that counts the
// sleeps and, from a chosen one on, asks the agent to stop.
class BusyClock : public InterrupterClock {
public:
    TimeMark Now() const override {
        wall += TimeInterval(1000000);
        return TimeMark(wall.Microseconds());
    }
    std::optional<TimeInterval> ThreadCpuTime() const override {
        cpu += TimeInterval(1000000);
        return cpu;
    }
    mutable TimeInterval wall, cpu;
};

class CountingHelper : public TimingInspectorInterrupterPortHelper {
public:
    std::uint32_t DoSleep(std::uint32_t) override {
        if (++sleeps == stopAt) ControlManager::The().SetStopRequestFromSignal(ServiceStop);
        return 0;
    }
    bool GetStopRequest() const override { return false; }
    void ThrowIfMessage() override {}
    [[noreturn]] void ThrowControlAction() override { throw 7; }
    int sleeps = 0;
    int stopAt = -1;
};

// Records the chunk sizes of a stream.
class ChunkSizes : public DataReceiver {
public:
    void Start() override { events.push_back("start"); }
    void Receive(ConstData bytes) override { events.push_back(std::to_string(bytes.Size())); }
    void ReceiveEnd() override { events.push_back("end"); }
    using DataReceiver::Receive;
    V events;
};

class HashReadingTest : public testing::Test {
protected:
    void SetUp() override { ClientCpuBudget::The().BindPort(&port); }
    void TearDown() override { ClientCpuBudget::The().BindPort(nullptr); }
    Testing::TemporaryFolder folder;
    BusyClock clock;
    CountingHelper helper;
    TimingInspectorInterrupterPort port{helper, clock};
};

TEST_F(HashReadingTest, FilesAreReadInChunksWithABalanceAfterEach) {
    const std::string file = folder.WriteFile("Content1.txt", std::string(5000, 'x'));
    ChunkSizes chunks;
    EXPECT_TRUE(ClientHashFile(At(file), chunks, 0));
    EXPECT_EQ(chunks.events, (V{"start", "2048", "2048", "904", "end"}));
    EXPECT_EQ(helper.sleeps, 3);
    ChunkSizes rest;
    EXPECT_TRUE(ClientHashFile(At(file), rest, 4096));
    EXPECT_EQ(rest.events, (V{"start", "904", "end"}));
    const std::string empty = folder.WriteFile("Content2.txt", "");
    ChunkSizes none;
    EXPECT_TRUE(ClientHashFile(At(empty), none, 0));
    EXPECT_EQ(none.events, (V{"start", "end"}));
    EXPECT_EQ(helper.sleeps, 4);
    EXPECT_ANY_THROW(ClientHashFile(At(folder.Child("missing")), none, 0));
}

// The read-system calls this process has made, from its I/O accounting; none when unknown.
std::optional<std::uint64_t> ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value)
        if (name == "syscr:") return value;
    return std::nullopt;
}

// A large file is read ahead in large blocks: the receiver still gets 2048-byte chunks with a
// balance after each, in order and whole, yet the file is read in a handful of calls.
TEST_F(HashReadingTest, ALargeFileIsReadAheadBeneathItsChunks) {
    std::string content(3 * 1024 * 1024 + 1000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 4099);
    const std::string file = folder.WriteFile("Content1.txt", content);
    const std::size_t chunks = (content.size() - 100 + 2047) / 2048;
    class Collector : public DataReceiver {
    public:
        void Start() override {}
        void Receive(ConstData bytes) override {
            sizes.push_back(bytes.Size());
            text.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
        }
        void ReceiveEnd() override {}
        using DataReceiver::Receive;
        std::vector<std::size_t> sizes;
        std::string text;
    } collector;
    const std::optional<std::uint64_t> before = ReadCalls();
    EXPECT_TRUE(ClientHashFile(At(file), collector, 100));
    const std::optional<std::uint64_t> after = ReadCalls();
    EXPECT_TRUE(collector.text == content.substr(100));
    ASSERT_EQ(collector.sizes.size(), chunks);
    for (std::size_t i = 0; i + 1 < chunks; ++i)
        ASSERT_EQ(collector.sizes[i], 2048u) << i;
    EXPECT_EQ(helper.sleeps, static_cast<int>(chunks));
    if (!before || !after) GTEST_SKIP() << "no I/O accounting to count the reads";
    EXPECT_LT(*after - *before, 64u);
}

// A stop request during the read ends it; the check then raises StopRequest, and a list check
// deletes nothing. The stop belongs to the process, so it is made in a child process.
TEST_F(HashReadingTest, AStopDuringTheReadKeepsTheFile) {
    const std::string content(10000, 'y');
    ASSERT_EQ(::mkdir(folder.Child("work").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.Child("named").c_str(), 0700), 0);
    const std::string file = folder.Child("named/Content1.txt");
    std::ofstream(file, std::ios::binary) << content;
    RelatedFilenameInfo related;
    related.Add("Content1.txt", 0);
    related.AddRedirectFilename("sha1_1_x", 0);
    related.hashAlgorithm = "sha1";
    related.hashValue = Sha1Of(content);
    related.hashKnown = true;
    SaveDownloadInfoFileListToFile(related, At(folder.Child("work")), "sha1_1_x");
    const std::string list = Read(folder.Child("work/sha1_1_x"));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        helper.stopAt = 1;
        TemporaryCpuKick kick(0);
        ChunkSizes chunks;
        // The loop stops after the chunk during which the stop came.
        if (ClientHashFile(At(file), chunks, 0)) ::_exit(10);
        if (chunks.events != V{"start", "2048", "end"}) ::_exit(11);
        std::string actual = "unchanged";
        try {
            VerifyHash(At(file), related.hashValue, "sha1", actual, kick);
            ::_exit(12);
        } catch (const StopRequest&) {
        }
        if (actual != "unchanged") ::_exit(13);
        std::uint32_t found = 0;
        std::string hashes;
        try {
            VerifyHashOfRedirectFile(At(folder.Child("work")), related, At(folder.Child("named")),
                                     found, hashes, true, kick);
            ::_exit(14);
        } catch (const StopRequest&) {
        }
        if (!Exists(file) || Read(folder.Child("work/sha1_1_x")) != list) ::_exit(15);
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(file), content);
    // A stop that comes with the last chunk leaves nothing unread.
    const std::string small = folder.WriteFile("Content2.txt", "abc");
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        helper.stopAt = 1;
        TemporaryCpuKick kick(0);
        std::string actual;
        ::_exit(VerifyHash(At(small), abcSha1, "sha1", actual, kick) == eVerifyHashMatch ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
