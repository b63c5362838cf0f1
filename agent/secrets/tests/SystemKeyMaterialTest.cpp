// The computer-bound key material in a folder of the test: markers made once with their modes
// and read as the salt, a marker 4 missing beside another marker, the key base (whole or absent,
// also when its writer is stopped or others make it at the same time), and the
// computer-name history: its file format, adding, purging, other roots, damaged files, two
// writers at once and a writer killed while it rewrites the file.
#include "agent/secrets/UnixSystemKeyMaterial.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using UnixPlatform::SystemKeyMaterial;

unsigned Mode(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetTime(const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Runs `body` in a child process and answers its exit status (0 when it returned).
template <typename Body>
pid_t Spawn(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            body();
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    return child;
}

int Wait(pid_t child) {
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class SystemKeyMaterialTest : public testing::Test {
protected:
    Testing::TemporaryFolder root;
    SystemKeyMaterial material{root.Path() + "/ZELCommon"};
    const std::string history = material.HistoryFile();
};

TEST_F(SystemKeyMaterialTest, TheFirstSaltMakesTheFolderAndFourMarkersOnce) {
    const std::string salt = material.GetFileModTimeSalt();
    EXPECT_EQ(Mode(material.Folder()), 0500u);
    for (const std::string& marker : material.SaltFiles()) {
        EXPECT_EQ(Mode(marker), 0400u);
        const std::string content = ReadAll(marker);
        ASSERT_GT(content.size(), 7u * 72u);
        for (int line = 0; line < 7; ++line) {
            const std::string text = content.substr(static_cast<std::size_t>(line) * 72, 72);
            EXPECT_EQ(text.substr(0, 2), "/*");
            EXPECT_EQ(text.substr(69), "*/\n");
        }
        EXPECT_EQ(content.substr(7 * 72, 5), "ID = ");
    }
    EXPECT_EQ(material.GetFileModTimeSalt(), salt);
    EXPECT_EQ(std::to_string(std::stoull(salt)), salt);
}

TEST_F(SystemKeyMaterialTest, TheSaltIsTheMarkersLowTimeBytes) {
    material.GetFileModTimeSalt();
    const std::vector<std::string> markers = material.SaltFiles();
    const time_t base = 1700000000 & ~0xFF;
    for (int i = 0; i < 4; ++i)
        SetTime(markers[static_cast<std::size_t>(i)], base + i + 1);
    EXPECT_EQ(material.GetFileModTimeSalt(), "16909060");
    for (const std::string& marker : markers)
        SetTime(marker, base);
    EXPECT_EQ(material.GetFileModTimeSalt(), "0");
    for (const std::string& marker : markers)
        SetTime(marker, base + 255);
    EXPECT_EQ(material.GetFileModTimeSalt(), "4294967295");
}

TEST_F(SystemKeyMaterialTest, AMissingMarker4BesideAnotherFailsAndOverwritesNothing) {
    material.GetFileModTimeSalt();
    const std::vector<std::string> markers = material.SaltFiles();
    const std::string first = ReadAll(markers[0]);
    for (std::size_t i = 1; i < 4; ++i)
        ASSERT_EQ(::unlink(markers[i].c_str()), 0);
    EXPECT_THROW(material.GetFileModTimeSalt(), SystemKeyMaterialUnavailable);
    EXPECT_EQ(ReadAll(markers[0]), first);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_NE(::access(markers[i].c_str(), F_OK), 0);
}

TEST_F(SystemKeyMaterialTest, TheKeyBaseIsMadeOnceAndAShortOneFails) {
    const std::string base = material.GetCommonKeyBase();
    EXPECT_EQ(base.size(), 36u);
    EXPECT_EQ(Mode(material.KeyBaseFile()), 0400u);
    EXPECT_EQ(material.GetCommonKeyBase(), base);
    SystemKeyMaterial other(root.Path() + "/Other");
    EXPECT_NE(other.GetCommonKeyBase(), base);
    ASSERT_EQ(::chmod(other.KeyBaseFile().c_str(), 0600), 0);
    std::ofstream(other.KeyBaseFile(), std::ios::trunc) << "short";
    EXPECT_THROW(other.GetCommonKeyBase(), SystemKeyMaterialUnavailable);
}

// The entries of `folder`, "." and ".." aside.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A writer stopped between making the key base and writing it (here: its file size limit ends
// the write after 10 bytes) leaves no key base behind, so a later set-up makes a whole one.
TEST_F(SystemKeyMaterialTest, AKeyBaseWriteCutShortLeavesNoKeyBase) {
    const pid_t child = Spawn([this] {
        const struct rlimit limit = {10, 10};
        ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        material.GetCommonKeyBase();
    });
    EXPECT_EQ(Wait(child), 2);
    EXPECT_EQ(::access(material.KeyBaseFile().c_str(), F_OK), -1);
    const std::string base = material.GetCommonKeyBase();
    EXPECT_EQ(base.size(), 36u);
    EXPECT_EQ(Mode(material.KeyBaseFile()), 0400u);
    // Nothing else is left in the folder: no temporary file of the cut write.
    EXPECT_EQ(Entries(material.Folder()), std::vector<std::string>{"KeyBase"});
}

// Processes that need the key base at once all get the same, whole one: none reads a key base
// that another is still writing.
TEST_F(SystemKeyMaterialTest, ProcessesMakingTheKeyBaseAtOnceAgreeOnIt) {
    for (int round = 0; round < 20; ++round) {
        const SystemKeyMaterial fresh(root.Path() + "/Round" + std::to_string(round));
        std::vector<pid_t> children;
        for (int i = 0; i < 4; ++i)
            children.push_back(Spawn([&fresh, i] {
                const std::string base = fresh.GetCommonKeyBase();
                std::ofstream(fresh.Folder() + "/../seen-" + std::to_string(i), std::ios::binary)
                    << base;
            }));
        for (const pid_t child : children)
            EXPECT_EQ(Wait(child), 0) << round;
        const std::string base = fresh.GetCommonKeyBase();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ReadAll(fresh.Folder() + "/../seen-" + std::to_string(i)), base) << round;
        EXPECT_EQ(Entries(fresh.Folder()), std::vector<std::string>{"KeyBase"}) << round;
    }
}

TEST_F(SystemKeyMaterialTest, TheHistoryIsWrittenAsIndentedXML) {
    material.AddIVToFile("host-a", "Client");
    material.AddIVToFile("host-a", "Other");
    material.AddIVToFile("b<&>", "Client");
    EXPECT_EQ(ReadAll(history), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Hostnames>\n"
                                "\t<Host>\n"
                                "\t\t<Name>host-a</Name>\n"
                                "\t\t<Component>Client</Component>\n"
                                "\t\t<Component>Other</Component>\n"
                                "\t</Host>\n"
                                "\t<Host>\n"
                                "\t\t<Name>b&lt;&amp;&gt;</Name>\n"
                                "\t\t<Component>Client</Component>\n"
                                "\t</Host>\n"
                                "</Hostnames>");
    EXPECT_EQ(Mode(history), 0600u);
    const IVHistory::List list = material.GetIVHistory();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, "b<&>");
    EXPECT_EQ(list[0].components, (std::vector<std::string>{"Client", "Other"}));
}

TEST_F(SystemKeyMaterialTest, AddingARecordedNameTwiceWritesOnce) {
    material.AddIVToFile("host-a", "Client");
    struct stat before {};
    ASSERT_EQ(::stat(history.c_str(), &before), 0);
    material.AddIVToFile("host-a", "Client");
    struct stat after {};
    ASSERT_EQ(::stat(history.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(SystemKeyMaterialTest, PurgingKeepsTheClientOnlyUnderThePresentName) {
    material.AddIVToFile("A", "Client");
    material.AddIVToFile("A", "X");
    material.AddIVToFile("B", "Client");
    material.AddIVToFile("C", "Client");
    material.PurgeIVHistory("B", "Client");
    const IVHistory::List list = material.GetIVHistory();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "A");
    EXPECT_EQ(list[0].components, std::vector<std::string>{"X"});
    EXPECT_EQ(list[1].name, "B");
    EXPECT_EQ(list[1].components, std::vector<std::string>{"Client"});
}

TEST_F(SystemKeyMaterialTest, WithoutTheFolderNothingIsReadOrMade) {
    EXPECT_TRUE(material.GetIVHistory().empty());
    material.PurgeIVHistory("A", "Client");
    material.FixPermissionOfSaltFiles();
    material.FixPermissionOfIVHistoryFiles();
    EXPECT_NE(::access(material.Folder().c_str(), F_OK), 0);
}

TEST_F(SystemKeyMaterialTest, OtherRootsAndElementsAndDamagedFiles) {
    ASSERT_EQ(::mkdir(material.Folder().c_str(), 0700), 0);
    const struct {
        std::string text;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"<Other><Host><Name>A</Name><Component>Client</Component></Host></Other>", {}},
        {"<Hostnames><Host><Component>Early</Component><Name>A</Name>"
         "<Component>Client</Component><Extra>x</Extra></Host><Note/></Hostnames>",
         {{"", "Early"}, {"A", "Client"}}},
        {"<Hostnames></Hostnames>", {}},
    };
    for (const auto& c : cases) {
        std::ofstream(history, std::ios::trunc) << c.text;
        std::vector<std::pair<std::string, std::string>> read;
        for (const IVHistory& entry : material.GetIVHistory())
            for (const std::string& component : entry.components)
                read.emplace_back(entry.name, component);
        EXPECT_EQ(read, c.entries) << c.text;
    }
    for (const std::string bad : {"not XML", ""}) {
        std::ofstream(history, std::ios::trunc) << bad;
        EXPECT_ANY_THROW(material.GetIVHistory()) << bad;
        EXPECT_ANY_THROW(material.AddIVToFile("A", "Client")) << bad;
        EXPECT_EQ(ReadAll(history), bad);
    }
}

TEST_F(SystemKeyMaterialTest, TwoProcessesAddingNamesAtOnceBothLand) {
    material.AddIVToFile("start", "Client");
    const auto writer = [this](const std::string& prefix) {
        return Spawn([this, prefix] {
            for (int i = 0; i < 25; ++i)
                material.AddIVToFile(prefix + std::to_string(i), "Client");
        });
    };
    const pid_t first = writer("a-");
    const pid_t second = writer("b-");
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Wait(second), 0);
    EXPECT_EQ(material.GetIVHistory().size(), 51u);
}

// A writer killed at any point of a rewrite leaves a history that loads, with no temporary file
// that a later load would trip over.
TEST_F(SystemKeyMaterialTest, AWriterKilledMidWriteLeavesAHistoryThatLoads) {
    material.AddIVToFile("start", "Client");
    for (int round = 0; round < 30; ++round) {
        const pid_t child = Spawn([this, round] {
            IVHistory::List list;
            for (int i = 0;; ++i) {
                IVHistory::AddIVToList("host-" + std::to_string(round) + "-" + std::to_string(i) +
                                           std::string(200, 'x'),
                                       "Client", list);
                IVHistory::SaveIVs(history, list);
            }
        });
        ::usleep(static_cast<useconds_t>(2000 + (round * 7919) % 20000));
        ::kill(child, SIGKILL);
        Wait(child);
        EXPECT_NO_THROW(IVHistory::LoadIVs(history)) << round;
    }
}

} // namespace
