// Whole-file and range reading: chunking, empty ranges, the processor budget, failures before
// and during reading (the receiver is then not ended, and the file is closed), and the line and
// message forms.
#include "foundation/io/fileutil/ReadFile.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

// Records the frame and the chunks of the stream it receives.
class RecordingReceiver : public DataReceiver {
public:
    void Start() override { ++starts; }
    void Receive(ConstData bytes) override {
        chunks.push_back(bytes.Size());
        content += MakeString(bytes);
        if (onReceive) onReceive();
    }
    void ReceiveEnd() override { ++ends; }
    using DataReceiver::Receive;

    int starts = 0;
    int ends = 0;
    std::vector<std::uint32_t> chunks;
    std::string content;
    std::function<void()> onReceive;
};

class CountingBudget : public CpuBudget {
public:
    void Balance() override {
        ++calls;
        if (fail) throw std::runtime_error("budget");
    }
    int calls = 0;
    bool fail = false;
};

int OpenDescriptors() {
    int count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (::readdir(fds))
            ++count;
        ::closedir(fds);
    }
    return count;
}

class ReadFileTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
    RecordingReceiver receiver;
    CountingBudget budget;
};

TEST_F(ReadFileTest, AWholeFileArrivesIn2048ByteChunksWithTheBudgetBalancedAfterEach) {
    const std::string content = Pattern(5000);
    ReadFile(At(folder.WriteFile("f", content)), receiver, 0, &budget);
    EXPECT_EQ(receiver.chunks, (std::vector<std::uint32_t>{2048, 2048, 904}));
    EXPECT_EQ(receiver.content, content);
    EXPECT_EQ(receiver.starts, 1);
    EXPECT_EQ(receiver.ends, 1);
    EXPECT_EQ(budget.calls, 3);
}

TEST_F(ReadFileTest, AnEmptyFileOrRangeStartsAndEndsOnly) {
    ReadFile(At(folder.WriteFile("empty", "")), receiver, 0, &budget);
    ReadFile(At(folder.WriteFile("f", Pattern(300))), receiver, 100, 100, &budget);
    EXPECT_TRUE(receiver.chunks.empty());
    EXPECT_EQ(receiver.starts, 2);
    EXPECT_EQ(receiver.ends, 2);
    EXPECT_EQ(budget.calls, 0);
}

TEST_F(ReadFileTest, ARangeAndATailDeliverExactlyTheirBytes) {
    const std::string content = Pattern(10000);
    const FileLocation location = At(folder.WriteFile("f", content));
    ReadFile(location, receiver, 100, 5000, nullptr);
    EXPECT_EQ(receiver.content, content.substr(100, 4900));
    RecordingReceiver tail;
    ReadFile(location, tail, 9000, nullptr);
    EXPECT_EQ(tail.content, content.substr(9000));
    EXPECT_EQ(tail.chunks, (std::vector<std::uint32_t>{1000}));
}

TEST_F(ReadFileTest, AMissingFileFailsAfterTheReceiverStarted) {
    EXPECT_THROW(ReadFile(At(folder.Child("missing")), receiver, 0, nullptr), FileNotFoundError);
    EXPECT_EQ(receiver.starts, 1);
    EXPECT_EQ(receiver.ends, 0);
}

TEST_F(ReadFileTest, ARangeBeyondTheEndOfTheFileFailsWithoutEndingTheReceiver) {
    const FileLocation location = At(folder.WriteFile("f", Pattern(3000)));
    EXPECT_THROW(ReadFile(location, receiver, 0, 4000, nullptr), FileReadingLoopEndOfFileError);
    EXPECT_EQ(receiver.content.size(), 3000u);
    EXPECT_EQ(receiver.ends, 0);
    RecordingReceiver late;
    EXPECT_THROW(ReadFile(location, late, 3001, nullptr), FileReadingLoopEndOfFileError);
    EXPECT_TRUE(late.chunks.empty());
    EXPECT_EQ(late.ends, 0);
}

TEST_F(ReadFileTest, AFileThatShrinksWhileReadFailsWithoutEndingTheReceiver) {
    const std::string path = folder.WriteFile("f", Pattern(5000));
    receiver.onReceive = [&] { ASSERT_EQ(::truncate(path.c_str(), 2500), 0); };
    EXPECT_THROW(ReadFile(At(path), receiver, 0, nullptr), FileReadingLoopEndOfFileError);
    EXPECT_EQ(receiver.chunks, (std::vector<std::uint32_t>{2048, 452}));
    EXPECT_EQ(receiver.ends, 0);
}

TEST_F(ReadFileTest, FailuresOfTheReceiverOrTheBudgetLeaveAtOnceAndCloseTheFile) {
    const FileLocation location = At(folder.WriteFile("f", Pattern(5000)));
    const int before = OpenDescriptors();
    receiver.onReceive = [] { throw std::runtime_error("receiver"); };
    EXPECT_THROW(ReadFile(location, receiver, 0, nullptr), std::runtime_error);
    EXPECT_EQ(receiver.chunks.size(), 1u);
    budget.fail = true;
    RecordingReceiver other;
    EXPECT_THROW(ReadFile(location, other, 0, &budget), std::runtime_error);
    EXPECT_EQ(other.chunks.size(), 1u);
    EXPECT_EQ(OpenDescriptors(), before);
}

// Records lines as texts with their break positions.
class RecordingLines : public LineReceiver {
public:
    void Start(std::uint64_t position) override { events.push_back("start " + Number(position)); }
    void Receive(ConstData text) override { line += MakeString(text); }
    void ReceiveLineBreak(Range<std::uint64_t> range) override {
        events.push_back(line + " @" + Number(range.first) + "-" + Number(range.second));
        line.clear();
    }
    void ReceiveEnd(std::uint64_t position) override {
        events.push_back(line + " end " + Number(position));
    }
    using LineReceiver::Receive;

    std::vector<std::string> events;

private:
    static std::string Number(std::uint64_t n) { return std::to_string(n); }
    std::string line;
};

TEST_F(ReadFileTest, LinesArriveThroughTheLineSplitter) {
    const FileLocation location = At(folder.WriteFile("f", "one\ntwo\r\nthree"));
    RecordingLines lines;
    ReadFile(location, lines, 0);
    EXPECT_EQ(lines.events,
              (std::vector<std::string>{"start 0", "one @3-4", "two @7-9", "three end 14"}));
    RecordingLines middle;
    ReadFile(location, middle, 4, 9);
    EXPECT_EQ(middle.events, (std::vector<std::string>{"start 0", "two @3-5", " end 5"}));
}

// Records header fields and body lines.
class RecordingMessage : public MessageReceiver {
public:
    void Start(std::uint64_t) override {}
    DataReceiver& StartField(std::uint64_t, ConstData name) override {
        field_.content.clear();
        name_ = MakeString(name);
        return field_;
    }
    void EndField(std::uint64_t) override { fields[name_] = field_.content; }
    LineReceiver& StartBody(std::uint64_t) override { return body; }
    void ReceiveEnd(std::uint64_t) override { ended = true; }

    std::map<std::string, std::string> fields;
    RecordingLines body;
    bool ended = false;

private:
    RecordingReceiver field_;
    std::string name_;
};

TEST_F(ReadFileTest, AMessageArrivesThroughTheMessageMaker) {
    const std::string text = "Subject: hello\nX-Count: 2\n\nbody line\n";
    const FileLocation location = At(folder.WriteFile("m", "junk" + text));
    RecordingMessage message;
    ReadFile(location, message, 4);
    EXPECT_TRUE(message.ended);
    EXPECT_EQ(message.fields,
              (std::map<std::string, std::string>{{"subject", "hello"}, {"x-count", "2"}}));
    ASSERT_FALSE(message.body.events.empty());
    EXPECT_EQ(message.body.events[1], "body line @36-37");
    RecordingMessage headerOnly;
    ReadFile(location, headerOnly, 4, 4 + 15);
    EXPECT_EQ(headerOnly.fields, (std::map<std::string, std::string>{{"subject", "hello"}}));
}

} // namespace
