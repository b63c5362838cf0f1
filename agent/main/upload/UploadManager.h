// UploadManager: the agent's upload worker. On a thread of its own it sends the files waiting in
// the upload folder (one sub-folder per signature digest name) to the parent relay, one file
// after another, one chunk per step, over HTTP POST. The relay's "x-zel-upload-result" answer
// says how much of the file it holds, how fast the agent may send and how large a chunk may be,
// so an upload resumes where the relay stands and a file is deleted once the relay holds it
// whole. Names beginning with "_" are partial files of their producer: never sent, deleted once
// older than the clean-up hours.
//
// The worker writes no log: every message goes to its UploadManagerLog (agent/main/loop), whose
// agent implementation hands it to the main thread. The main thread changes the configuration only
// while the worker is paused (the setters do nothing otherwise) and reads the progress text,
// which is the one thing guarded by a lock.
#pragma once

#include "agent/main/loop/UploadManagerLog.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/threads/BackgroundWorker.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ClientAuthenticationCredentials;

// A pause or shutdown request ends the running step with InterruptWorkException
// (BackgroundWorker.h).

// What the worker reads of its surroundings; tests give their own clocks and sleep.
struct UploadManagerEnvironment {
    std::string bufferFolder;     // the upload folder
    Stopwatch::Clock clock;       // the stopwatches' clock; empty: TimeMark::Now
    std::function<Instant()> now; // the wall clock for file ages; empty: Instant::Now
    WorkerSleep* sleep = nullptr; // the worker loop's sleep; null: the real one
};

// One result header "Success=HELD,RATE,LIMIT" ("Success=" in any case), read strictly: three
// decimal numbers that fit 64, 64 and 32 bits, nothing after the third.
struct UploadResult {
    enum class Status { Ok, NotSuccess, FirstCommaMissing, SecondCommaMissing, BadNumber };
    Status status = Status::NotSuccess;
    std::uint64_t held = 0;
    std::uint64_t rate = 0;
    std::uint32_t limit = 0;
};
UploadResult ParseUploadResultHeader(const std::string& header);

class UploadManager : public BackgroundWorker {
public:
    // Builds the worker with the default settings, links it in as the installed worker and
    // starts its thread (paused when `paused`). An empty `chunkFile` means a fresh temporary
    // file for each chunk. The name is not used.
    UploadManager(const std::string& name, UploadManagerLog& log, bool paused,
                  const std::string& chunkFile, UploadManagerEnvironment environment);
    // Shutdown(30), then puts the previously installed worker back.
    ~UploadManager() override;

    bool Shutdown(unsigned long seconds) override;
    bool Pause(unsigned long seconds) override;

    static bool IsUploadManagerInstalled();
    static UploadManager* GetUploadManager();
    // True when the installed worker has a pause or shutdown request pending: the stop check
    // of the requests, so that a transfer ends when the worker is asked to stop.
    static bool AbortFlagChecker();

    // Effective only while the worker is paused.
    void SetParentURL(const std::string& url);
    void SetChunkSize(std::uint32_t bytes);
    void SetThrottleKBPS(std::uint64_t kbps);
    void SetCleanupHours(std::uint32_t hours);
    void SetParentRelayURL(const std::string& url);

    // Takes the proxy, server credentials, TLS and address-order settings of `handler`; the
    // client credentials are set on their own.
    void SetAuthHandler(const AuthenticationHandler& handler);
    void SetClientAuthenticationCredentials(const ClientAuthenticationCredentials& credentials);

    std::string GetUploadProgress() const;
    void SetUploadProgress(const std::string& text, bool log);
    const std::string& GetBufferDirectory() const { return bufferFolder_; }
    TimeInterval GetCleanupInterval() const;

    // One step as the worker loop runs it, letting InterruptWorkException pass; answers the
    // delay in milliseconds before the next step.
    unsigned long DoWorkStep();

    // The request URL of a chunk.
    std::string GetParentURL(const std::string& folder, const std::string& name,
                             std::uint64_t start, std::uint64_t end, std::uint64_t size) const;

    static bool IsRootServer(const std::string&) { return false; }
    static void ResetUploadWatcher() {}
    static bool WaitOnUploadWatcher() { return true; }

protected:
    // The loop's step: DoWorkStep, with an interruption ending the step quietly (the loop
    // serves the request that caused it).
    unsigned long DoWork() override;

private:
    struct Entry {
        std::string path, folder, name;
        std::uint64_t size = 0;
        Instant modified;
    };

    unsigned long BuildFileList();
    unsigned long UploadChunk();
    bool ParseResult(int error, int status, const std::string& header, const std::string& name,
                     const std::string& responseFile);
    void CheckInterrupt() const;
    void SendLogMessage(const std::string& text);
    void SendLogDebugMessage(const std::string& text);
    void NextFile();
    Instant Now() const;

    std::string bufferFolder_;
    std::string parentURL_ = "/cgi-bin/vavoravozovu/postfile.exe";
    std::uint32_t chunkSize_ = 131072;
    std::uint64_t throttle_ = 0;
    std::uint32_t cleanupHours_ = 72;
    std::string parentRelayURL_;
    std::string chunkFile_;
    AuthenticationHandler auth_;
    std::vector<Entry> files_;
    std::uint32_t index_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t fileSize_ = 0;
    std::uint32_t relayChunkLimit_ = 0;
    std::uint64_t relayRate_ = 0;
    Stopwatch fileStopwatch_;
    std::uint64_t bytesSent_ = 0;
    UploadManagerLog& log_;
    UploadManager* next_ = nullptr;
    std::uint32_t exceptionBackoff_ = 0;
    std::uint32_t errorBackoff_ = 0;
    mutable std::mutex progressLock_;
    std::string progress_ = "No Progress";
    Stopwatch::Clock clock_;
    std::function<Instant()> now_;
};
