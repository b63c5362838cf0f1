// Hash verification of downloads: one file against its hash (either case, unknown algorithms,
// missing files, the debug lines), the files a related-file list names (found, matching, deleted,
// the list rewritten), and the evaluation-speed kick with its messages.
#include "agent/actions/downloads/VerifyHash.h"
#include "agent/actions/downloads/tests/DownloadTestFiles.h"

#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/evaluation/tests/EvaluationServicesBase.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DownloadTest;

using V = std::vector<std::string>;

constexpr const char* abcSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";

// The evaluation services of these tests: a switch of speed is the options manager's, as the
// agent's own services make it, and is recorded.
struct SpeedServices : EvaluationServicesBase {
    // The evaluation manager keeps its saved times here.
    FileLocation StateFolder() override { return At(states.Path()); }
    void SetEvaluationSpeed(std::uint32_t speed) override {
        OptionsManager::The().SetEvaluationSpeed(
            static_cast<OptionsManager::EvaluationSpeed>(speed));
        switches.push_back(speed);
    }
    std::vector<std::uint32_t> switches;
    Testing::TemporaryFolder states;
};

FakeOptionValues& Options() {
    static FakeOptionValues values;
    return values;
}

SpeedServices& Services() {
    static SpeedServices services;
    return services;
}

// The options, the evaluation manager and the debug log of the process, set up once.
class VerifyHashTest : public testing::Test {
protected:
    void SetUp() override {
        static const bool installed = [] {
            OptionsManager::InstallOptionValues(Options());
            EvaluationManager::InstallServices(&Services());
            // Built now: a new manager starts at the normal speed.
            EvaluationManager::The();
            return true;
        }();
        (void)installed;
        SetTimes({{9, 10}, {11, 50}, {13, 20}, {15, 40}},
                 {{10, 480}, {12, 50}, {14, 60}, {16, 10}});
        OptionsManager::The().SetEvaluationSpeed(OptionsManager::Idle);
        Services().switches.clear();
        Options().numeric[6] = 10000;
        Options().numeric[7] = 100000000;
        Options().files[1] = debugLog;
        EMsg::SetLogDetail(Options());
    }
    void TearDown() override {
        Options().numeric[6] = 0;
        EMsg::SetLogDetail(Options());
    }

    // Work times by option id, then sleep times by option id.
    static void SetTimes(const std::map<int, std::uint32_t>& work,
                         const std::map<int, std::uint32_t>& sleep) {
        for (const auto& [id, value] : work)
            Options().numeric[static_cast<NumericOptionId>(id)] = value;
        for (const auto& [id, value] : sleep)
            Options().numeric[static_cast<NumericOptionId>(id)] = value;
        OptionsManager::The().RefreshRealtimeControls();
    }

    // The debug lines written since the last call, without their time stamps.
    V DebugLines() {
        std::istringstream text(Read(debugLog).substr(debugRead));
        debugRead = Read(debugLog).size();
        V lines;
        for (std::string line; std::getline(text, line);) {
            const std::size_t at = line.find("DebugMessage ");
            if (at != std::string::npos) lines.push_back(line.substr(at + 13));
        }
        for (std::string& line : lines)
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
        return lines;
    }
    std::uint32_t Speed() const { return OptionsManager::The().GetEvaluationSpeed(); }

    Testing::TemporaryFolder folder;
    const std::string debugLog = folder.Child("debug.log");
    std::size_t debugRead = 0;
};

TEST_F(VerifyHashTest, OneFileAgainstItsHash) {
    const std::string file = folder.WriteFile("Content1.txt", "abc");
    TemporaryCpuKick kick(0);
    struct Case {
        std::string path;
        std::string expected;
        const char* algorithm;
        eVerifyHashResult result;
        const char* actual;
    };
    const Case cases[] = {
        {file, abcSha1, "sha1", eVerifyHashMatch, abcSha1},
        {file, "A9993E364706816ABA3E25717850C26C9CD0D89D", "sha1", eVerifyHashMatch, abcSha1},
        {file, abcSha1, "SHA1", eVerifyHashMatch, abcSha1},
        {file, "0000", "sha1", eVerifyHashMismatch, abcSha1},
        {file, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "sha256",
         eVerifyHashMatch, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {file, abcSha1, "sha999", eVerifyHashMismatch, "unchanged"},
        {folder.Child("missing"), abcSha1, "sha1", eVerifyHashFileMissing, "unchanged"},
        {folder.Child("missing"), abcSha1, "sha999", eVerifyHashFileMissing, "unchanged"},
        // Never opened: an unknown algorithm answers before the folder would fail to be read.
        {folder.Path(), abcSha1, "sha999", eVerifyHashMismatch, "unchanged"},
    };
    for (const Case& c : cases) {
        std::string actual = "unchanged";
        EXPECT_EQ(VerifyHash(At(c.path), c.expected, c.algorithm, actual, kick), c.result)
            << c.expected << " " << c.algorithm;
        EXPECT_EQ(actual, c.actual) << c.expected << " " << c.algorithm;
    }
    std::string actual;
    EXPECT_ANY_THROW(VerifyHash(At(folder.Path()), abcSha1, "sha1", actual, kick));
}

TEST_F(VerifyHashTest, TheDebugLogFollowsACheck) {
    const std::string file = folder.WriteFile("Content1.txt", "abc");
    TemporaryCpuKick kick(0);
    std::string actual;
    DebugLines();
    VerifyHash(At(file), abcSha1, "sha1", actual, kick);
    VerifyHash(At(file), "00", "sha1", actual, kick);
    EXPECT_EQ(DebugLines(), (V{"Starting evaluation of hash for file='" + file + "'",
                               "Evaluation of hash ended in 0 secs, the hash is correct.",
                               "Starting evaluation of hash for file='" + file + "'",
                               "Evaluation of hash ended in 0 secs, the hash is wrong."}));
    // Below the detail level of 10000 a check writes nothing.
    Options().numeric[6] = 9999;
    EMsg::SetLogDetail(Options());
    VerifyHash(At(file), abcSha1, "sha1", actual, kick);
    EXPECT_EQ(DebugLines(), V{});
}

// A list naming three files in the target folder, of which the second is wrong and the third
// missing; under each locale, with a name outside ASCII.
class RedirectFileTest : public VerifyHashTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        VerifyHashTest::SetUp();
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(named.c_str(), 0700), 0);
    }
    RelatedFilenameInfo Related(const V& names) const {
        RelatedFilenameInfo info;
        for (std::size_t i = 0; i < names.size(); ++i)
            info.Add(names[i], static_cast<std::uint32_t>(i));
        info.AddRedirectFilename("sha1_1_" + std::string(abcSha1), 0);
        info.hashAlgorithm = "sha1";
        info.hashValue = abcSha1;
        info.hashKnown = true;
        return info;
    }
    void WriteNamed(const std::string& name, const std::string& text) const {
        std::ofstream(named + "/" + name, std::ios::binary) << text;
    }

    Testing::ScopedLocale locale;
    const std::string work = folder.Child("work");
    const std::string named = folder.Child("named");
};

TEST_P(RedirectFileTest, TheFilesOfAListAreCheckedAndTheListKeepsTheGoodOnes) {
    const std::string first = "d\xc3\xa9j\xc3\xa0.bin";
    const RelatedFilenameInfo related = Related({first, "wrong.bin", "missing.bin"});
    SaveDownloadInfoFileListToFile(related, At(work), related.redirectNames.front());
    WriteNamed(first, "abc");
    WriteNamed("wrong.bin", "abd");
    TemporaryCpuKick kick(0);
    std::uint32_t found = 99;
    std::string hashes = "old";
    EXPECT_EQ(VerifyHashOfRedirectFile(At(work), related, At(named), found, hashes, true, kick),
              1u);
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(hashes, std::string(abcSha1) + ", " + Sha1Of("abd"));
    EXPECT_TRUE(Exists(named + "/" + first));
    EXPECT_FALSE(Exists(named + "/wrong.bin"));
    const auto stored = RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(
        At(work), related.redirectNames, false);
    ASSERT_EQ(stored->names.size(), 1u);
    EXPECT_EQ(stored->names[0].name, first);
}

TEST_P(RedirectFileTest, AWrongFileStaysUnlessDeletionIsAsked) {
    const RelatedFilenameInfo related = Related({"one.bin", "two.bin"});
    SaveDownloadInfoFileListToFile(related, At(work), related.redirectNames.front());
    WriteNamed("one.bin", "wrong");
    WriteNamed("two.bin", "wrong");
    TemporaryCpuKick kick(0);
    std::uint32_t found = 0;
    std::string hashes;
    EXPECT_EQ(VerifyHashOfRedirectFile(At(work), related, At(named), found, hashes, false, kick),
              0u);
    EXPECT_EQ(found, 2u);
    // The same wrong hash once.
    EXPECT_EQ(hashes, Sha1Of("wrong"));
    EXPECT_TRUE(Exists(named + "/one.bin"));
    // Both left the list, which is then gone.
    EXPECT_FALSE(Exists(work + "/" + related.redirectNames.front()));
}

TEST_P(RedirectFileTest, NothingIsCheckedWithoutAHashOrAList) {
    RelatedFilenameInfo related = Related({"one.bin"});
    WriteNamed("one.bin", "abc");
    TemporaryCpuKick kick(0);
    std::uint32_t found = 5;
    std::string hashes = "x";
    EXPECT_EQ(VerifyHashOfRedirectFile(At(work), related, At(named), found, hashes, true, kick),
              0u);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(hashes, "");
    SaveDownloadInfoFileListToFile(related, At(work), related.redirectNames.front());
    related.hashKnown = false;
    EXPECT_EQ(VerifyHashOfRedirectFile(At(work), related, At(named), found, hashes, true, kick),
              0u);
    EXPECT_TRUE(Exists(work + "/" + related.redirectNames.front()));
}

INSTANTIATE_TEST_SUITE_P(Locales, RedirectFileTest, testing::Values("C", "C.UTF-8"));

TEST_F(VerifyHashTest, AKickRaisesTheSpeedFromTheFirstHashToItsEnd) {
    const std::string file = folder.WriteFile("Content1.txt", "abc");
    DebugLines();
    {
        TemporaryCpuKick kick(1);
        std::string actual;
        EXPECT_EQ(VerifyHash(At(folder.Child("missing")), abcSha1, "sha1", actual, kick),
                  eVerifyHashFileMissing);
        EXPECT_EQ(Speed(), OptionsManager::Idle);
        VerifyHash(At(file), abcSha1, "sha1", actual, kick);
        EXPECT_EQ(Speed(), OptionsManager::UserInterface);
        EXPECT_EQ(kick.SavedSpeed(), 0);
        VerifyHash(At(file), abcSha1, "sha1", actual, kick);
    }
    EXPECT_EQ(Speed(), OptionsManager::Idle);
    EXPECT_EQ(Services().switches, (std::vector<std::uint32_t>{2, 0}));
    const V lines = DebugLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "VUP - Starting childUI acceleration for hash verify."),
              1);
    EXPECT_EQ(lines.back(), "Ending childUI acceleration for hash verify.");

    // A kick whose caller computes no hash changes nothing and says nothing.
    {
        TemporaryCpuKick kick(1);
        std::string actual;
        VerifyHash(At(folder.Child("missing")), abcSha1, "sha1", actual, kick);
        VerifyHash(At(file), abcSha1, "sha999", actual, kick);
    }
    EXPECT_EQ(Services().switches.size(), 2u);
    EXPECT_EQ(DebugLines(), V{});
}

TEST_F(VerifyHashTest, KicksByKindAndSpeed) {
    // Work and sleep per speed as set up: idle 10/480, normal 50/50, user interface 20/60,
    // fast hash verify 40/10.
    struct Case {
        const char* label;
        int kind;
        OptionsManager::EvaluationSpeed start;
        std::uint32_t during;
        const char* message;
    };
    const Case cases[] = {
        {"1 at idle", 1, OptionsManager::Idle, 2,
         "VUP - Starting childUI acceleration for hash verify."},
        {"1 at normal, the UI share smaller", 1, OptionsManager::Normal, 1, nullptr},
        {"1 at UI", 1, OptionsManager::UserInterface, 2, nullptr},
        {"1 at fast", 1, OptionsManager::FastHashVerify, 3, nullptr},
        {"2 at idle", 2, OptionsManager::Idle, 3,
         "Fast Verify Hash - Starting acceleration for hash verify."},
        {"2 at normal", 2, OptionsManager::Normal, 3,
         "Fast Verify Hash - Starting acceleration for hash verify."},
        {"2 at UI", 2, OptionsManager::UserInterface, 3,
         "Fast Verify Hash - Starting acceleration for hash verify."},
        {"2 at no sleep", 2, OptionsManager::NoSleep, 4, nullptr},
        {"other kind", 3, OptionsManager::Idle, 0, nullptr},
    };
    for (const Case& c : cases) {
        OptionsManager::The().SetEvaluationSpeed(c.start);
        DebugLines();
        {
            TemporaryCpuKick kick(c.kind);
            kick.KickIt();
            EXPECT_EQ(Speed(), c.during) << c.label;
            // Only the first call counts.
            OptionsManager::The().SetEvaluationSpeed(c.start);
            kick.KickIt();
            OptionsManager::The().SetEvaluationSpeed(
                static_cast<OptionsManager::EvaluationSpeed>(c.during));
        }
        EXPECT_EQ(Speed(), static_cast<std::uint32_t>(c.start)) << c.label;
        const V lines = DebugLines();
        const V expected =
            c.message ? V{c.message, "Ending childUI acceleration for hash verify."} : V{};
        EXPECT_EQ(lines, expected) << c.label;
    }
}

TEST_F(VerifyHashTest, KicksAtNormalSpeedCompareTheShares) {
    struct Case {
        const char* label;
        std::uint32_t workUI, sleepUI, workNormal, sleepNormal;
        bool raised;
    };
    const Case cases[] = {
        {"greater share", 30, 10, 50, 50, true},
        {"equal share", 10, 10, 50, 50, false},
        {"no UI times", 0, 0, 50, 50, false},
        {"no normal times", 30, 10, 0, 0, false},
    };
    for (const Case& c : cases) {
        SetTimes({{11, c.workNormal}, {13, c.workUI}}, {{12, c.sleepNormal}, {14, c.sleepUI}});
        OptionsManager::The().SetEvaluationSpeed(OptionsManager::Normal);
        {
            TemporaryCpuKick kick(1);
            kick.KickIt();
            EXPECT_EQ(Speed(), c.raised ? 2u : 1u) << c.label;
        }
        EXPECT_EQ(Speed(), 1u) << c.label;
    }
}

TEST_F(VerifyHashTest, AKickInsideAKickPutsNothingBack) {
    {
        TemporaryCpuKick outer(1);
        outer.KickIt();
        {
            TemporaryCpuKick inner(2);
            inner.KickIt();
            EXPECT_EQ(Speed(), 3u);
        }
        EXPECT_EQ(Speed(), 2u);
    }
    EXPECT_EQ(Speed(), 0u);
    {
        TemporaryCpuKick outer(1);
        outer.KickIt();
        {
            TemporaryCpuKick inner(1);
            inner.KickIt();
            EXPECT_EQ(inner.SavedSpeed(), 2);
        }
        EXPECT_EQ(Speed(), 2u);
    }
    EXPECT_EQ(Services().switches, (std::vector<std::uint32_t>{2, 3, 2, 0, 2, 0}));
}

} // namespace
