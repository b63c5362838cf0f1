// A download job moving 1 GiB over loopback from the transport benchmark's server: the whole
// transfer (block digests, the temporary file, the move into place) beside curl writing into the
// same folder and beside one SHA-256 pass over the file (openssl dgst); the floor is the slower of
// the two ("floor_s", "floor_ratio": the floor over ours, 1 is as fast). The agent's hash check of
// the downloaded file at its fast-hash-verify pace, beside one dgst pass at that pace. Then the
// resume of a half file (the re-hash of the partial file and the rest of the transfer) beside curl
// continuing it with -C -. Both sides of the resume start from a copy of the same half file, made
// inside the timing.
#include "ToolComparison.h"

#include "agent/actions/downloads/HttpRestartableHandler.h"
#include "agent/actions/downloads/JobThread.h"
#include "agent/actions/downloads/VerifyHash.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"

#include "TransportBenchServer.h"

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

struct JobFixture {
    JobFixture() : folder("zel-bench-download-job") {
        signal(SIGPIPE, SIG_IGN);
        jobs = folder.Path() + "/jobs";
        fs::create_directories(jobs + "/5");
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Path())));
        JobThread::SetDataLoc(FileLocation(StdToUTF8Ref(folder.Path())));
    }
    benchtools::BenchFolder folder;
    std::string jobs;
};

JobFixture& Fixture() {
    static JobFixture fixture;
    return fixture;
}

// One job of one item, fetched from the server's mirror by ordinal into the job folder.
bool RunJob(const TransportBenchServer& server, const std::string& jobFolder) {
    DownloadList list;
    list.AddOrdinal("http://origin.invalid/big", std::to_string(fileSize), "sha256:00", "big", true,
                    false);
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl(URL(StdToUTF8Ref(server.Url("/mirror"))), 5);
    JobThread job(5, list, FileLocation(StdToUTF8Ref(jobFolder)), configuration, {}, false, false,
                  0, 0, false, nullptr);
    job.Main();
    if (!job.GetSuccess()) throw std::runtime_error("the job failed");
    fs::remove(jobFolder + "/1");
    fs::remove(jobFolder + "/0");
    return true;
}

void BM_JobTransfer(benchmark::State& state) {
    JobFixture& fixture = Fixture();
    TransportBenchServer server("", "", false);
    const std::string jobFolder = fixture.jobs + "/5";
    const std::string theirs = fixture.jobs + "/curl-file";
    benchtools::CompareWithCommand(state, "curl",
                                   "curl -s -o '" + theirs + "' '" + server.Url("/mirror/5/1") +
                                       "' && rm -f '" + theirs + "'",
                                   [&] { return RunJob(server, jobFolder); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize));
    // One hash pass over the same bytes, read from the page cache as the download left them.
    const std::string sample = fixture.jobs + "/hash-pass-file";
    if (std::system(("curl -s -o '" + sample + "' '" + server.Url("/mirror/5/1") + "'").c_str()) !=
        0)
        return state.SkipWithError("curl failed");
    benchtools::TimeTool("openssl dgst -sha256", sample, 1);
    const double pass = benchtools::TimeTool("openssl dgst -sha256", sample, state.iterations());
    fs::remove(sample);
    if (pass < 0) return state.SkipWithError("openssl dgst failed");
    const double floor = std::max(static_cast<double>(state.counters["curl_s"]), pass);
    state.counters["dgst_s"] = pass;
    state.counters["floor_s"] = floor;
    state.counters["floor_ratio"] = floor / state.counters["ours_s"];
}

// The half file with its chunk-hash file, as a transfer cut at 512 MiB leaves them.
void MakeHalfFile(const TransportBenchServer& server, const std::string& folder) {
    if (fs::exists(folder + "/1_tmp")) return;
    fs::create_directories(folder);
    const DownloadFileInfo info("http://origin.invalid/big", std::to_string(fileSize), "", "big",
                                true, true, 1, false);
    HttpRestartableHandler handler({});
    handler.Set(info, URL(StdToUTF8Ref(server.Url("/mirror/5/1"))),
                FileLocation(StdToUTF8Ref(folder)), FileName(U8("1")), 0, 0, U8(""), false, 0, 0, 0,
                false, 0, 0);
    handler.NeedToReceive();
    handler.SetHttpStatus(200);
    handler.ProcessResponseHeader(U8(""));
    handler.ReceiveStart();
    std::vector<std::uint8_t> block(blockSize);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>('a' + i % 26);
    for (std::uint64_t written = 0; written < fileSize / 2; written += blockSize)
        handler.Receive(ConstData(block.data(), block.size()));
    handler.Reset();
}

void BM_JobResume(benchmark::State& state) {
    JobFixture& fixture = Fixture();
    TransportBenchServer server("", "", false);
    const std::string half = fixture.jobs + "/half";
    MakeHalfFile(server, half);
    const std::string jobFolder = fixture.jobs + "/5";
    const std::string theirs = fixture.jobs + "/curl-file";
    const auto copy = [&] {
        for (const char* name : {"1_tmp", "1_hash"})
            fs::copy_file(half + "/" + name, jobFolder + "/" + name,
                          fs::copy_options::overwrite_existing);
    };
    benchtools::CompareWithCommand(state, "curl",
                                   "cp '" + half + "/1_tmp' '" + theirs + "' && curl -s -C - -o '" +
                                       theirs + "' '" + server.Url("/mirror/5/1") + "' && rm -f '" +
                                       theirs + "'",
                                   [&] {
                                       copy();
                                       return RunJob(server, jobFolder);
                                   });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize / 2));
}

// The agent's pace: sleeps for real, never stops, never raises.
class SleepingHelper : public TimingInspectorInterrupterPortHelper {
public:
    std::uint32_t DoSleep(std::uint32_t milliseconds) override {
        const timespec pause{static_cast<time_t>(milliseconds / 1000),
                             static_cast<long>(milliseconds % 1000) * 1000000L};
        ::nanosleep(&pause, nullptr);
        return 0;
    }
    bool GetStopRequest() const override { return false; }
    void ThrowIfMessage() override {}
    [[noreturn]] void ThrowControlAction() override { throw std::runtime_error("time-out"); }
};

// The agent's check of a downloaded file: 1 GiB read in 2048-byte chunks into SHA-256 with a
// budget balance after each, paced at the fast-hash-verify speed of the default settings (work
// 20 ms, sleep 60 ms: a work share of 1/4), beside one openssl dgst pass divided by that share
// ("paced_s", "paced_ratio": the paced pass over ours, 1 is as fast).
void BM_HashCheckAtFastVerifyPace(benchmark::State& state) {
    constexpr std::uint32_t workMs = 20, sleepMs = 60;
    JobFixture& fixture = Fixture();
    TransportBenchServer server("", "", false);
    const std::string sample = fixture.jobs + "/hash-check-file";
    if (std::system(("curl -s -o '" + sample + "' '" + server.Url("/mirror/5/1") + "'").c_str()) !=
        0)
        return state.SkipWithError("curl failed");
    SleepingHelper helper;
    TimingInspectorInterrupterPort port(helper);
    port.SetInterruptSleepTimes(sleepMs, workMs, 5000, 100, true);
    ClientCpuBudget::The().BindPort(&port);
    const FileLocation file(StdToUTF8Ref(sample));
    const double ours = benchtools::TimeOurs(state, [&] {
        OpenSSLHashReceiver digest;
        digest(GetEVP_MD(nidSHA256));
        return ClientHashFile(file, digest, 0) && !digest.Value().AsHexString().empty();
    });
    ClientCpuBudget::The().BindPort(nullptr);
    const double pass = benchtools::TimeTool("openssl dgst -sha256", sample, state.iterations());
    fs::remove(sample);
    if (pass < 0) return state.SkipWithError("openssl dgst failed");
    const double paced = pass * (workMs + sleepMs) / workMs;
    state.counters["dgst_s"] = pass;
    state.counters["paced_s"] = paced;
    state.counters["paced_ratio"] = paced / ours;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize));
}

BENCHMARK(BM_JobTransfer)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_HashCheckAtFastVerifyPace)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_JobResume)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
