// The analysis processor: results are compared with the saved ones before anything is written,
// and only changed results reach the temporary results file, in CR LF lines.
#include "agent/sites/advice/AnalysisProcessor.h"

#include "agent/control/questions/QidAsker.h"
#include "agent/eval/questions/tests/EncodingScope.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/tests/QuietBackgroundServices.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/ChildProcess.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Background services whose question-id asker is the agent's.
struct AskingServices : QuietBackgroundServices {
    // Each call hands the caller an asker of its own through the unique_ptr. With a real asker
    // behind the processor the questions are evaluated, so the tests can state the answers
    // literally, as "1: 2" for 1 + 1.
    std::unique_ptr<QuestionIdAsker> MakeQidAsker(LineReceiver& output, InspectorContext* context,
                                                  unsigned long maximumLength) override {
        return std::make_unique<QidAsker>(output, context, maximumLength, false);
    }
};

// The parameter is the locale name given to the encoding scope, so each TEST_P body runs once for
// "C" and once for "C.UTF-8". Every run starts with a fixture and a temporary folder of its own,
// so results files of one test cannot meet those of another.
class AnalysisProcessorTest : public ::testing::TestWithParam<const char*> {
protected:
    // Feeds `lines`, each ended by a line break of `lineBreak` bytes, and saves.
    bool Run(std::uint64_t id, const std::vector<std::string>& lines, unsigned lineBreak = 2) {
        // A new processor for each run: what it knows of an earlier run it can have only from the
        // files in the data folder.
        AnalysisProcessor processor(id, dataFolder, nullptr);
        LineReceiver& receiver = processor.GetLineReceiver();
        std::uint64_t position = 0;
        for (const std::string& line : lines) {
            receiver.Receive(ConstData(line));
            // Positions count the bytes of the feed with its breaks. "q1: 1 + 1" has 9 bytes, so
            // with a two-byte break the break spans 9 to 11 and the next line starts at 11.
            position += line.size();
            receiver.ReceiveLineBreak({position, position + lineBreak});
            position += lineBreak;
        }
        receiver.ReceiveEnd(position);
        return processor.SaveDifferentResults();
    }
    std::string Path(const std::string& name) const { return folder.Child(name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    std::string Read(const std::string& name) const { return Testing::ReadWholeFile(Path(name)); }
    // The results of a run become the saved results, as a post moves them.
    void Post(const std::string& id) {
        // The rename also takes the .qtp file away, so a later check for it speaks of the next run
        // alone.
        std::filesystem::rename(Path("__" + id + ".qtp"), Path("__" + id + ".qid"));
    }
    long long ModificationSeconds(const std::string& name) const {
        // Zero-initialised because the result of stat is not looked at: a missing file then reads
        // as 0, which no test here expects.
        struct stat info {};
        ::stat(Path(name).c_str(), &info);
        return info.st_mtim.tv_sec;
    }
    void Age(const std::string& name) const {
        // Access and modification time both become second 1000 of the epoch, an age that no write
        // during the test could leave behind.
        timespec times[2] = {{1000, 0}, {1000, 0}};
        ::utimensat(AT_FDCWD, Path(name).c_str(), times, 0);
    }

    void SetUp() override { BackgroundServices::Install(&services); }
    // Installed while the fixture still lives, since `services` is a member and is destroyed with
    // it.
    void TearDown() override { InstallQuietBackground(); }

    EncodingScope encoding{GetParam(), "UTF-8"};
    AskingServices services;
    Testing::TemporaryFolder folder;
    // Must stay declared after `folder`, from whose path it is initialised.
    FileLocation dataFolder{StdToUTF8Ref(folder.Path())};
};

TEST_P(AnalysisProcessorTest, FirstRunWritesTheTemporaryResults) {
    EXPECT_TRUE(Run(12, {"q1: 1 + 1", "x ignored", "q2: \"a\""}));
    ASSERT_TRUE(Exists("__12.qtp"));
    EXPECT_FALSE(Exists("__12.qid"));
    // The line without a question leaves no trace, the id loses its q, and a string answer comes
    // without its quotes.
    EXPECT_EQ(Read("__12.qtp"), "1: 2\r\n2: a\r\n");
}

TEST_P(AnalysisProcessorTest, IdenticalRerunAgainstTheSavedResultsWritesNothing) {
    ASSERT_TRUE(Run(12, {"q1: 1 + 1", "q2: \"abc\""}));
    Post("12");
    // Aged before the rerun, so that even a rewrite with the very same bytes would show in the
    // modification time.
    Age("__12.qid");
    EXPECT_FALSE(Run(12, {"q1: 1 + 1", "q2: \"abc\""}));
    EXPECT_FALSE(Exists("__12.qtp"));
    EXPECT_EQ(ModificationSeconds("__12.qid"), 1000);
    EXPECT_EQ(Read("__12.qid"), "1: 2\r\n2: abc\r\n");
}

TEST_P(AnalysisProcessorTest, OneByteOfTheLastLineDiffers) {
    ASSERT_TRUE(Run(12, {"q1: 1 + 1", "q2: \"abc\""}));
    Post("12");
    // "abd" keeps the length of "abc", so a comparison of sizes alone would miss the change.
    EXPECT_TRUE(Run(12, {"q1: 1 + 1", "q2: \"abd\""}));
    EXPECT_EQ(Read("__12.qtp"), "1: 2\r\n2: abd\r\n");
    EXPECT_EQ(Read("__12.qid"), "1: 2\r\n2: abc\r\n");
}

TEST_P(AnalysisProcessorTest, SavedResultsOfAnotherLengthDiffer) {
    ASSERT_TRUE(Run(12, {"q1: 1 + 1"}));
    Post("12");
    // Here the saved six bytes are a proper prefix of the new results; the last run below is the
    // reverse case, where the new results are a prefix of the saved ones. Both must count as
    // different.
    EXPECT_TRUE(Run(12, {"q1: 1 + 1", "q2: 3"}));
    Post("12");
    EXPECT_TRUE(Run(12, {"q1: 1 + 1"}));
}

TEST_P(AnalysisProcessorTest, NoQuestionsWithAndWithoutSavedResults) {
    EXPECT_FALSE(Run(12, {"no questions", ""}));
    EXPECT_FALSE(Exists("__12.qtp"));
    folder.WriteFile("__12.qid", "1: 2\r\n");
    // Empty results differ from the six saved bytes, so an empty temporary file is written, and
    // posting it would clear the saved answers.
    EXPECT_TRUE(Run(12, {"no questions"}));
    ASSERT_TRUE(Exists("__12.qtp"));
    EXPECT_EQ(Read("__12.qtp"), "");
}

TEST_P(AnalysisProcessorTest, BareLineFeedsGiveCarriageReturnLineFeed) {
    EXPECT_TRUE(Run(7, {"q1: 1", "q2: 2"}, 1));
    EXPECT_EQ(Read("__7.qtp"), "1: 1\r\n2: 2\r\n");
}

TEST_P(AnalysisProcessorTest, ResultsBeyondTheMemoryBufferCompareThroughTheFile) {
    const std::string big = "q1: \"" + std::string(900, 'v') + "\"";
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i)
        lines.push_back("q" + std::to_string(i) + ": " + std::to_string(i * 1000));
    // Twenty answers of 900 letters come to more than 18000 bytes.
    for (int i = 0; i < 20; ++i)
        lines.push_back("q" + std::to_string(100 + i) + ": \"" + std::string(900, 'v') + "\"");
    ASSERT_TRUE(Run(3, lines));
    const std::string first = Read("__3.qtp");
    // Guards the premise: if the capacity grew past these results, the test would no longer reach
    // the comparison through the file.
    ASSERT_GT(first.size(), AnalysisProcessor::cMemoryCapacity);
    Post("3");
    EXPECT_FALSE(Run(3, lines));
    EXPECT_FALSE(Exists("__3.qtp"));
    // The closing quote becomes a w and a new quote follows, so the last answer grows from 900 to
    // 901 letters while everything before it stays equal.
    lines.back().back() = 'w';
    lines.back() += "\"";
    EXPECT_TRUE(Run(3, lines));
}

TEST_P(AnalysisProcessorTest, MalformedBodiesNeitherCrashNorWriteGarbage) {
    const std::string longId = "q" + std::string(41, '9') + ": 1";
    // The explicit length 3 keeps the NUL byte inside the string. None of the three lines yields a
    // result, and with no saved results there is nothing to differ from.
    EXPECT_FALSE(Run(5, {longId, std::string(100 * 1024, 'x'), std::string("z\0q", 3)}));
    EXPECT_FALSE(Exists("__5.qtp"));
    EXPECT_TRUE(Run(5, {"q1: " + std::string(100 * 1024, '1'), std::string("q\0:1", 4)}));
    const std::string results = Read("__5.qtp");
    EXPECT_EQ(results.substr(0, 2), "1e") << "an over-long expression is an error answer";
    EXPECT_EQ(results.substr(results.size() - 2), "\r\n");
}

TEST_P(AnalysisProcessorTest, ResultsNamesFollowTheId) {
    // This id is 13 above the largest signed 32-bit number, and the second is the largest unsigned
    // 64-bit one, so a narrower or signed conversion would give another file name.
    EXPECT_TRUE(Run(2147483660ULL, {"q1: 1"}));
    EXPECT_TRUE(Exists("__2147483660.qtp"));
    EXPECT_TRUE(Run(18446744073709551615ULL, {"q1: 1"}));
    EXPECT_TRUE(Exists("__18446744073709551615.qtp"));
}

TEST_P(AnalysisProcessorTest, SavedResultsReplacedByAnotherProcessMeanwhile) {
    // A second process posts results again and again, as the report posting replaces them.
    const std::string script = "cd '" + folder.Path() +
                               "' && while :; do printf '1: 2\\r\\n' > t1 && mv t1 __12.qid; "
                               "printf '1: 3\\r\\n' > t2 && mv t2 __12.qid; done";
    Testing::ChildProcess poster({"/bin/sh", "-c", script}, {}, folder.Child("poster.out"));
    // A run before the first post would count as changed merely because no saved results exist.
    while (!Exists("__12.qid"))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // At least 200 runs, and on until one has met the other process's second text: on a busy
    // machine that process may stall for longer than 200 runs take.
    int changed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int run = 0; run < 200 || (changed == 0 && std::chrono::steady_clock::now() < deadline);
         ++run) {
        if (Run(12, {"q1: 1 + 1"})) {
            ++changed;
            EXPECT_EQ(Read("__12.qtp"), "1: 2\r\n");
        } else {
            // Nothing here posts or removes the .qtp of an earlier changed run, so a run that
            // finds equal results has to clear away that leftover as well.
            EXPECT_FALSE(Exists("__12.qtp"));
        }
    }
    poster.Stop(std::chrono::milliseconds(1000));
    EXPECT_GT(changed, 0);
}

TEST(AnalysisProcessorWithoutAsker, RefusesToRun) {
    // No fixture here, so AskingServices is not installed, and the constructor itself has to
    // throw.
    Testing::TemporaryFolder folder;
    EXPECT_THROW(AnalysisProcessor(1, FileLocation(StdToUTF8Ref(folder.Path())), nullptr),
                 NoQuestionIdAsker);
}

INSTANTIATE_TEST_SUITE_P(Locales, AnalysisProcessorTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
