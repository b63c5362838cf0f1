// The upload worker against the loopback relay: chunking, the relay's answers, refusals and their
// back-off, partial files, pauses, pacing, and the result header on its own.
#include "agent/main/upload/UploadManager.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/Fixtures.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScopedLocale.h"
#include "testing/ScriptedHttpServer.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class RecordingUploadLog final : public UploadManagerLog {
public:
    void LogMessage(const UStringRef<UTF8>& text) override {
        std::lock_guard lock(mutex_);
        messages_.push_back(UTF8ToStd(text));
    }
    void LogDebugMessage(const UStringRef<UTF8>& text) override {
        std::lock_guard lock(mutex_);
        debug_.push_back(UTF8ToStd(text));
    }
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::string> Debug() {
        std::lock_guard lock(mutex_);
        return debug_;
    }
    bool Has(const std::string& prefix) {
        for (const auto& m : Messages())
            if (m.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_, debug_;
};

// Holds the worker's own thread in its sleep until released, so that requests made by the test
// stay pending and every step runs on the test thread; the test thread itself sleeps briefly.
class HeldWorkerSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t) override {
        if (std::this_thread::get_id() == owner_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
        }
        std::unique_lock lock(mutex_);
        ++waiting_;
        released_.notify_all();
        released_.wait(lock, [this] { return !held_; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Waits until the worker's thread sits in its sleep, past its first look at the requests.
    void WaitUntilHeld() {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return waiting_ > 0; });
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

private:
    std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = true;
    int waiting_ = 0;
};

void WriteBytes(const std::string& path, std::size_t size, char first = 'a') {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i)
        out.put(static_cast<char>(first + i % 26));
}

void SetAge(const std::string& path, std::chrono::hours age) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

class UploadManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        sleep_.Release();
        manager_.reset();
    }

    UploadManager& Make(bool withRelay = true) {
        UploadManagerEnvironment environment;
        environment.bufferFolder = folder_.Child("Upload");
        environment.clock = [this] { return TimeMark(clockMicroseconds_.load()); };
        environment.sleep = &sleep_;
        manager_ = std::make_unique<UploadManager>("upload", log_, true, "", environment);
        if (withRelay) manager_->SetParentRelayURL(relay_->Url(""));
        return *manager_;
    }

    std::string Buffer(const std::string& folder, const std::string& name) const {
        return folder_.Child("Upload") + "/" + folder + "/" + name;
    }

    // A file of 1000 bytes in the buffer's sha256 folder, named F, sent by a new manager in the
    // three steps it takes (the file list, bytes 0-199, bytes 200-999); its content and path.
    std::pair<std::string, std::string> SendAThousandBytes() {
        auto& manager = Make();
        const std::string file = Buffer("sha256", "F");
        WriteBytes(file, 1000);
        const std::string content = Testing::ReadWholeFile(file);
        for (int step = 0; step < 3; ++step)
            manager.DoWorkStep();
        return {content, file};
    }

    std::vector<Testing::RelayRequest> Uploads() {
        std::vector<Testing::RelayRequest> uploads;
        for (auto& request : relay_->Requests())
            if (request.path.find("postfile.exe") != std::string::npos) uploads.push_back(request);
        return uploads;
    }

    Testing::TemporaryFolder folder_;
    std::unique_ptr<Testing::LoopbackRelay> relay_ = std::make_unique<Testing::LoopbackRelay>();
    RecordingUploadLog log_;
    HeldWorkerSleep sleep_;
    std::atomic<std::int64_t> clockMicroseconds_{1000000};
    std::unique_ptr<UploadManager> manager_;
};

TEST_F(UploadManagerTest, SendsProbeThenRestAndDeletesCompleteFile) {
    const auto [content, file] = SendAThousandBytes();

    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].method, "POST");
    EXPECT_EQ(uploads[0].target, "/cgi-bin/vavoravozovu/postfile.exe?sha256=F&range=0,199,1000");
    EXPECT_EQ(uploads[0].Body(), content.substr(0, 200));
    EXPECT_EQ(uploads[1].target, "/cgi-bin/vavoravozovu/postfile.exe?sha256=F&range=200,999,1000");
    EXPECT_EQ(uploads[1].Body(), content.substr(200));
    EXPECT_EQ(Testing::ReadWholeFile(relay_->UploadPath("sha256", "F")), content);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(log_.Has("Starting upload of file 'F' of size 1000"));
    EXPECT_TRUE(log_.Has("Successfully uploaded file '" + file + "'"));
    EXPECT_EQ(manager_->GetUploadProgress(), "F: 1000 of 1000 bytes in 0 seconds");
}

// Another user (uid 4242, a second process) fills the temporary folder first with links at the
// names a chunk file and its response file could get, leading to a name in a folder of root's
// where nothing is yet: the upload follows none of them (nothing is made there), the links stay
// as they were, and the file is sent.
TEST_F(UploadManagerTest, NamesAnotherUserPlantedInTheTemporaryFolderAreNeverFollowed) {
    std::error_code error;
    const std::string temporary = std::filesystem::temp_directory_path(error).string();
    ASSERT_FALSE(error);
    const std::string secret = folder_.Child("made-by-root");
    std::vector<std::string> planted;
    for (int n = 0; n < 1024; ++n) {
        const std::string name =
            temporary + "/zel-upload-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        planted.push_back(name);
        planted.push_back(name + "_reponse");
    }
    // Gone with the test, however far the planting got.
    struct Removed {
        const std::vector<std::string>& names;
        ~Removed() {
            for (const std::string& name : names)
                ::unlink(name.c_str());
        }
    } removed{planted};
    const pid_t user = ::fork();
    if (user == 0) {
        if (::setresgid(4242, 4242, 4242) != 0 || ::setresuid(4242, 4242, 4242) != 0) ::_exit(2);
        for (const std::string& name : planted)
            if (::symlink(secret.c_str(), name.c_str()) != 0 && errno != EEXIST) ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(user, &status, 0), user);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string content = SendAThousandBytes().first;
    EXPECT_EQ(Testing::ReadWholeFile(relay_->UploadPath("sha256", "F")), content);
    EXPECT_FALSE(std::filesystem::exists(secret));
    for (const std::string& name : {planted.front(), planted[1]}) {
        struct stat link {};
        EXPECT_EQ(::lstat(name.c_str(), &link), 0) << name;
        EXPECT_TRUE(S_ISLNK(link.st_mode)) << name;
    }
}

TEST_F(UploadManagerTest, SmallFileGoesInOneChunkAndOldestFileFirst) {
    auto& manager = Make();
    WriteBytes(Buffer("sha1", "young"), 50);
    WriteBytes(Buffer("sha256", "old"), 150);
    SetAge(Buffer("sha1", "young"), std::chrono::hours(1));
    SetAge(Buffer("sha256", "old"), std::chrono::hours(2));
    manager.DoWorkStep();
    manager.DoWorkStep();
    manager.DoWorkStep();
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].target, "/cgi-bin/vavoravozovu/postfile.exe?sha256=old&range=0,149,150");
    EXPECT_EQ(uploads[1].target, "/cgi-bin/vavoravozovu/postfile.exe?sha1=young&range=0,49,50");
    EXPECT_FALSE(std::filesystem::exists(Buffer("sha1", "young")));
}

// An empty file has no byte range to send ("0,-1,0" would wrap around): it is not listed, stays
// where it is and does not hold up the files after it.
TEST_F(UploadManagerTest, EmptyFileIsNotSent) {
    auto& manager = Make();
    WriteBytes(Buffer("sha256", "empty"), 0);
    WriteBytes(Buffer("sha256", "F"), 10);
    SetAge(Buffer("sha256", "empty"), std::chrono::hours(1));
    manager.DoWorkStep();
    manager.DoWorkStep();
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].target, "/cgi-bin/vavoravozovu/postfile.exe?sha256=F&range=0,9,10");
    EXPECT_TRUE(std::filesystem::exists(Buffer("sha256", "empty")));
    EXPECT_FALSE(log_.Has("Error uploading file"));
}

TEST_F(UploadManagerTest, EmptyParentRelayTouchesNothing) {
    auto& manager = Make(false);
    WriteBytes(Buffer("sha256", "F"), 10);
    EXPECT_EQ(manager.DoWorkStep(), 1000u);
    EXPECT_EQ(manager.DoWorkStep(), 1000u);
    EXPECT_TRUE(Uploads().empty());
    EXPECT_TRUE(std::filesystem::exists(Buffer("sha256", "F")));
}

TEST_F(UploadManagerTest, RefusalsBackOffThenMoveToNextFile) {
    auto& manager = Make();
    WriteBytes(Buffer("sha256", "A"), 300);
    WriteBytes(Buffer("sha256", "B"), 300);
    SetAge(Buffer("sha256", "A"), std::chrono::hours(2));
    relay_->ArmFault("/cgi-bin/vavoravozovu/postfile.exe", "status", "always", {{"status", "500"}});
    manager.DoWorkStep();
    std::vector<unsigned long> delays;
    for (int i = 0; i < 7; ++i)
        delays.push_back(manager.DoWorkStep());
    EXPECT_EQ(delays, (std::vector<unsigned long>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    const auto messages = log_.Messages();
    std::vector<std::string> errors;
    for (const auto& m : messages)
        if (m.rfind("Error uploading file", 0) == 0) errors.push_back(m);
    ASSERT_EQ(errors.size(), 7u);
    EXPECT_EQ(errors[0], "Error uploading file 'A', restarting in 1 second(s)");
    EXPECT_EQ(errors[5], "Error uploading file 'A', restarting in 30 second(s)");
    EXPECT_EQ(errors[6], "Error uploading file 'A', moving to next file in 30 second(s)");
    const auto debug = log_.Debug();
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.back(), "Error: PostHttp function returned HTTP status code 500");
    // Every refusal starts the file again from the probe; after the seventh, file B.
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 7u);
    for (const auto& upload : uploads)
        EXPECT_EQ(upload.target, "/cgi-bin/vavoravozovu/postfile.exe?sha256=A&range=0,199,300");
    relay_->ClearFaults();
    manager.DoWorkStep();
    EXPECT_EQ(Uploads().back().target,
              "/cgi-bin/vavoravozovu/postfile.exe?sha256=B&range=0,199,300");
    EXPECT_TRUE(std::filesystem::exists(Buffer("sha256", "A")));
}

TEST_F(UploadManagerTest, OldPartialFileDeletedYoungerKeptAndNeverSent) {
    auto& manager = Make();
    WriteBytes(Buffer("sha256", "_old"), 10);
    WriteBytes(Buffer("sha256", "_young"), 10);
    SetAge(Buffer("sha256", "_old"), std::chrono::hours(73));
    SetAge(Buffer("sha256", "_young"), std::chrono::hours(71));
    manager.DoWorkStep();
    manager.DoWorkStep();
    EXPECT_FALSE(std::filesystem::exists(Buffer("sha256", "_old")));
    EXPECT_TRUE(std::filesystem::exists(Buffer("sha256", "_young")));
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(UploadManagerTest, PauseDuringScanLogsAndInterrupts) {
    auto& manager = Make();
    WriteBytes(Buffer("sha256", "F"), 10);
    sleep_.WaitUntilHeld();
    manager.Pause(0); // stays pending: the worker's thread is held
    EXPECT_TRUE(UploadManager::AbortFlagChecker());
    EXPECT_THROW(manager.DoWorkStep(), InterruptWorkException);
    EXPECT_EQ(log_.Messages(), std::vector<std::string>{"Error building file list for upload"});
    ASSERT_FALSE(log_.Debug().empty());
    EXPECT_EQ(log_.Debug()[0].rfind("Caught exception in BuildFileList: ", 0), 0u);
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(UploadManagerTest, ThrottlePacesAtTheLowerRelayRate) {
    struct Case {
        std::uint64_t throttle;
        std::string relayRate;
        unsigned long expected;
    };
    // 10000 bytes sent with the clock standing still: 10000 * 1000 / rate milliseconds.
    for (const Case& c : {Case{10, "5000", 2000}, Case{10, "0", 976}, Case{0, "5000", 100}}) {
        SCOPED_TRACE(c.relayRate + " " + std::to_string(c.throttle));
        TearDown();
        relay_->Set("upload-rate", c.relayRate);
        auto& manager = Make();
        manager.SetThrottleKBPS(c.throttle);
        // A name of its own each time: the relay remembers what it holds.
        const std::string name = "big" + std::to_string(c.expected);
        WriteBytes(Buffer("sha256", name), 10000);
        manager.DoWorkStep();
        manager.DoWorkStep();
        EXPECT_EQ(manager.DoWorkStep(), c.expected);
        EXPECT_FALSE(std::filesystem::exists(Buffer("sha256", name)));
    }
}

TEST_F(UploadManagerTest, RelayChunkLimitSplitsTheFile) {
    relay_->Set("upload-limit", "100"); // raised to 1024
    auto& manager = Make();
    WriteBytes(Buffer("sha256", "F"), 2500);
    for (int i = 0; i < 5; ++i)
        manager.DoWorkStep();
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 4u);
    EXPECT_NE(uploads[1].target.find("range=200,1223,2500"), std::string::npos);
    EXPECT_NE(uploads[2].target.find("range=1224,2247,2500"), std::string::npos);
    EXPECT_NE(uploads[3].target.find("range=2248,2499,2500"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Buffer("sha256", "F")));
}

TEST_F(UploadManagerTest, SettersActOnlyWhilePaused) {
    sleep_.Release();
    auto& manager = Make(false);
    ASSERT_TRUE(manager.Resume(10));
    manager.SetParentURL("http://elsewhere/x");
    EXPECT_EQ(manager.GetParentURL("a", "b", 0, 1, 2),
              "/cgi-bin/vavoravozovu/postfile.exe?a=b&range=0,1,2");
    ASSERT_TRUE(manager.Pause(10));
    manager.SetParentURL("HTTP://elsewhere/x");
    EXPECT_EQ(manager.GetParentURL("a", "b", 0, 1, 2), "HTTP://elsewhere/x?a=b&range=0,1,2");
}

TEST_F(UploadManagerTest, MissingFileSkipsWithItsOwnBackoff) {
    auto& manager = Make();
    WriteBytes(Buffer("sha256", "gone"), 300);
    manager.DoWorkStep();
    std::filesystem::remove(Buffer("sha256", "gone"));
    EXPECT_EQ(manager.DoWorkStep(), 1000u);
    EXPECT_TRUE(log_.Has("Error uploading file 'gone' at position 0"));
    EXPECT_TRUE(Uploads().empty());
}

// A relay that claims to hold more than the file has is answering about some other file: the
// chunk is refused and the file kept, never taken as done.
TEST_F(UploadManagerTest, HeldBeyondSizeRefusesTheChunk) {
    Testing::ScriptedHttpServer server;
    Testing::ScriptedAnswer beyond;
    beyond.headers = {"x-zel-upload-result: Success=1500,0,0"};
    server.Script(beyond);
    auto& manager = Make(false);
    manager.SetParentRelayURL(server.Url(""));
    WriteBytes(Buffer("sha256", "F"), 1000);
    manager.DoWorkStep();
    EXPECT_EQ(manager.DoWorkStep(), 1000u);
    EXPECT_TRUE(std::filesystem::exists(Buffer("sha256", "F")));
    EXPECT_FALSE(log_.Has("Successfully uploaded file"));
    EXPECT_TRUE(log_.Has("Error uploading file 'F', restarting in 1 second(s)"));
    EXPECT_EQ(manager.GetUploadProgress(),
              "Error: invalid result header in server response (position 1500 beyond size 1000)");
}

// Without a result header a short reply body is the message; a long or empty one is not.
TEST_F(UploadManagerTest, MissingHeaderShowsShortBody) {
    Testing::ScriptedHttpServer server;
    server.Script(Testing::ScriptedAnswer::Status(200, "OK", "  no room on the relay\r\n"));
    server.Script(Testing::ScriptedAnswer::Status(200, "OK", std::string(600, 'x')));
    Testing::ScriptedAnswer comma;
    comma.headers = {"x-zel-upload-result: Success=1000"};
    server.Script(comma);
    auto& manager = Make(false);
    manager.SetParentRelayURL(server.Url(""));
    WriteBytes(Buffer("sha256", "F"), 1000);
    manager.DoWorkStep();
    manager.DoWorkStep();
    EXPECT_EQ(manager.GetUploadProgress(), "no room on the relay");
    manager.DoWorkStep();
    EXPECT_EQ(manager.GetUploadProgress(),
              "Error: invalid or missing result header in server response");
    manager.DoWorkStep();
    EXPECT_EQ(manager.GetUploadProgress(),
              "Error: invalid result header in server response (first comma not found)");
    EXPECT_TRUE(std::filesystem::exists(Buffer("sha256", "F")));
}

// The requests follow the connection settings given: here a proxy.
TEST_F(UploadManagerTest, RequestsGoThroughTheGivenProxy) {
    Testing::ScriptedHttpServer proxy;
    proxy.SetResponder([](const Testing::ScriptedRequest&) {
        Testing::ScriptedAnswer answer;
        answer.headers = {"x-zel-upload-result: Success=10,0,0"};
        return answer;
    });
    auto& manager = Make(false);
    manager.SetParentRelayURL("http://relay.invalid:52311");
    AuthenticationHandler handler;
    handler.Set(U8(""), U8(""), U8(""), U8(""), U8(""), U8("127.0.0.1"), proxy.Port(), false, false,
                ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    manager.SetAuthHandler(handler);
    WriteBytes(Buffer("sha256", "F"), 10);
    manager.DoWorkStep();
    manager.DoWorkStep();
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "http://relay.invalid:52311/cgi-bin/vavoravozovu/"
                                  "postfile.exe?sha256=F&range=0,9,10");
    EXPECT_FALSE(std::filesystem::exists(Buffer("sha256", "F")));
}

TEST_F(UploadManagerTest, NamesArePercentEncodedInTheQuery) {
    auto& manager = Make(false);
    EXPECT_EQ(manager.GetParentURL("sha256", "a&b=c d#e", 0, 9, 10),
              "/cgi-bin/vavoravozovu/postfile.exe?sha256=a%26b%3dc%20d%23e&range=0,9,10");
}

// The worker's own thread: resumed, it lists, sends and deletes by itself; every message goes to
// the sink (the worker has no log of its own).
TEST_F(UploadManagerTest, RunsOnItsOwnThreadAfterResume) {
    sleep_.Release();
    auto& manager = Make();
    const std::string file = Buffer("sha256", "F");
    WriteBytes(file, 1000);
    ASSERT_TRUE(manager.Resume(10));
    for (int i = 0; i < 300 && std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(manager.Pause(10));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(log_.Messages(),
              (std::vector<std::string>{"Starting upload of file 'F' of size 1000",
                                        "Successfully uploaded file '" + file + "'"}));
    EXPECT_EQ(Uploads().size(), 2u);
}

// A pause during the copy of a chunk ends the step at once; the same range is sent after it.
TEST_F(UploadManagerTest, PauseDuringCopyKeepsThePosition) {
    auto& manager = Make();
    WriteBytes(Buffer("sha256", "F"), 1000);
    manager.DoWorkStep();
    manager.DoWorkStep();
    sleep_.WaitUntilHeld();
    manager.Pause(0);
    EXPECT_THROW(manager.DoWorkStep(), InterruptWorkException);
    EXPECT_EQ(Uploads().size(), 1u);
    sleep_.Release();
    for (int i = 0; i < 100 && UploadManager::AbortFlagChecker(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(UploadManager::AbortFlagChecker());
    manager.DoWorkStep();
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_NE(uploads[1].target.find("range=200,999,1000"), std::string::npos);
}

// A pause during a transfer ends the request: the chunk counts as refused and the file starts
// again with the probe.
TEST_F(UploadManagerTest, PauseDuringTransferEndsTheRequest) {
    auto& manager = Make();
    WriteBytes(Buffer("sha256", "F"), 1000);
    manager.DoWorkStep();
    manager.DoWorkStep();
    sleep_.WaitUntilHeld();
    relay_->ArmFault("/cgi-bin/vavoravozovu/postfile.exe", "delay-head", "1", {{"ms", "5000"}});
    std::thread pauser([&manager] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        manager.Pause(0);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.DoWorkStep(), 1000u);
    pauser.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(
        manager.GetUploadProgress().rfind("Error: PostHttp function returned error code -", 0), 0u);
    EXPECT_TRUE(log_.Has("Error uploading file 'F', restarting in 1 second(s)"));
    sleep_.Release();
    for (int i = 0; i < 100 && UploadManager::AbortFlagChecker(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manager.DoWorkStep();
    const auto uploads = Uploads();
    ASSERT_FALSE(uploads.empty());
    EXPECT_NE(uploads.back().target.find("range=0,199,1000"), std::string::npos);
}

// File names are bytes: a UTF-8 name is listed, sent percent-encoded and deleted the same way
// whatever the locale (a service runs without LANG).
TEST_F(UploadManagerTest, NonAsciiNamesUnderEveryLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active());
        TearDown();
        Testing::ScriptedHttpServer server;
        server.SetResponder([](const Testing::ScriptedRequest&) {
            Testing::ScriptedAnswer answer;
            answer.headers = {"x-zel-upload-result: Success=10,0,0"};
            return answer;
        });
        auto& manager = Make(false);
        manager.SetParentRelayURL(server.Url(""));
        const std::string file = Buffer("sha256", "caf\xc3\xa9 1.bin");
        WriteBytes(file, 10);
        manager.DoWorkStep();
        manager.DoWorkStep();
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target,
                  "/cgi-bin/vavoravozovu/postfile.exe?sha256=caf%c3%a9%201.bin&range=0,9,10");
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(log_.Has("Successfully uploaded file '" + file + "'"));
    }
}

TEST(UploadResultHeader, ReadsThreeNumbersStrictly) {
    struct Case {
        std::string header;
        UploadResult::Status status;
        std::uint64_t held, rate;
        std::uint32_t limit;
    };
    using S = UploadResult::Status;
    const Case cases[] = {
        {"Success=1000,0,0", S::Ok, 1000, 0, 0},
        {"success=5,6,7", S::Ok, 5, 6, 7},
        {"SUCCESS=18446744073709551615,1,4294967295", S::Ok, 18446744073709551615ull, 1,
         4294967295u},
        {"Success=1000", S::FirstCommaMissing, 0, 0, 0},
        {"Success=1000,5", S::SecondCommaMissing, 0, 0, 0},
        {"Success=18446744073709551616,0,0", S::BadNumber, 0, 0, 0},
        {"Success=1,2,4294967296", S::BadNumber, 0, 0, 0},
        {"Success=-1,2,3", S::BadNumber, 0, 0, 0},
        {"Success=,2,3", S::BadNumber, 0, 0, 0},
        {"Success=1,2,3x", S::BadNumber, 0, 0, 0},
        {"Failure=1,2,3", S::NotSuccess, 0, 0, 0},
        {"", S::NotSuccess, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const auto result = ParseUploadResultHeader(c.header);
        EXPECT_EQ(result.status, c.status);
        if (c.status == S::Ok) {
            EXPECT_EQ(result.held, c.held);
            EXPECT_EQ(result.rate, c.rate);
            EXPECT_EQ(result.limit, c.limit);
        }
    }
}

} // namespace
