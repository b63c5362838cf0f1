// Many small downloads: one download job of 200 items of 10,000 bytes each (and of 2,000 plain),
// fetched by ordinal from a loopback mirror, plain and over TLS, beside one curl process fetching
// the same URLs into a folder beside the job's (its time includes its start), once with a new
// connection for every URL ("Connection: close", the fair peer: the job opens a new connection per
// item) and once reusing its connection. The job runs on a thread of its own named "zel-job", as
// in the agent, so that a profile can pick it out. The rounds alternate between the three, and
// each figure is the median of the rounds, in files per second; the ratios are ours over curl's
// (1 is as fast, above 1 faster). A rate that falls from 200 to 2,000 items shows a cost per item
// that grows with the items before it. The server counts the connections it accepted, so the
// printed figures show how many each side opened. The job thread's own processor time per file
// (ours_job_cpu_us_per_file) beside the time per file (ours_us_per_file) tells how much of the
// job is spent waiting (for the server, the watchdog, the disk).
#include "ToolComparison.h"

#include "agent/actions/downloads/JobThread.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"

#include "SmallFileServer.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t jobId = 5;

struct SmallFixture {
    SmallFixture() : folder("zel-bench-small-downloads") {
        signal(SIGPIPE, SIG_IGN);
        jobFolder = folder.Path() + "/jobs/" + std::to_string(jobId);
        curlFolder = folder.Path() + "/curl";
        fs::create_directories(jobFolder);
        fs::create_directories(curlFolder);
        certificate = folder.Path() + "/cert.pem";
        key = folder.Path() + "/key.pem";
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "
                                    "/CN=127.0.0.1 -keyout '" +
                                    key + "' -out '" + certificate + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("openssl cannot make a certificate");
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Path())));
        JobThread::SetDataLoc(FileLocation(StdToUTF8Ref(folder.Path())));
    }
    benchtools::BenchFolder folder;
    std::string jobFolder, curlFolder, certificate, key;
};

SmallFixture& Fixture() {
    static SmallFixture fixture;
    return fixture;
}

void Empty(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

// The processor time of the calling thread, user and system.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The whole job: `itemCount` items by ordinal from the mirror, each in a new connection, on a
// thread of its own. Answers the processor time that thread took.
double RunJob(const SmallFileServer& server, const std::string& jobFolder, int itemCount) {
    DownloadList list;
    for (int i = 1; i <= itemCount; ++i)
        list.AddOrdinal("http://origin.invalid/item" + std::to_string(i), std::to_string(itemSize),
                        "sha256:00", "item" + std::to_string(i), true, false);
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl(URL(StdToUTF8Ref(server.Url("/mirror"))), jobId);
    JobThread job(jobId, list, FileLocation(StdToUTF8Ref(jobFolder)), configuration, {}, false,
                  false, 0, 0, false, nullptr);
    double busy = 0;
    std::thread thread([&job, &busy] {
        pthread_setname_np(pthread_self(), "zel-job");
        const double start = ThreadSeconds();
        job.Main();
        busy = ThreadSeconds() - start;
    });
    thread.join();
    if (!job.GetSuccess()) throw std::runtime_error("the job failed");
    return busy;
}

// The command of one curl process that fetches the same `itemCount` URLs into `folder`, asking
// the server to close each connection when `close`; its configuration is written to `path`.
std::string CurlCommand(const SmallFileServer& server, const std::string& path,
                        const std::string& folder, bool close, bool tls, int itemCount) {
    std::ofstream out(path);
    out << "silent\nfail\n";
    if (tls) out << "insecure\n";
    if (close) out << "header = \"Connection: close\"\n";
    for (int i = 1; i <= itemCount; ++i)
        out << "url = \""
            << server.Url("/mirror/" + std::to_string(jobId) + "/" + std::to_string(i))
            << "\"\noutput = \"" << folder << "/" << i << "\"\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
    return "curl -K '" + path + "'";
}

double TimeSeconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return benchtools::Seconds(std::chrono::steady_clock::now() - start);
}

void SmallDownloads(benchmark::State& state, bool tls) {
    const int itemCount = static_cast<int>(state.range(0));
    SmallFixture& fixture = Fixture();
    SmallFileServer server(tls ? fixture.certificate : "", tls ? fixture.key : "", itemSize);
    const std::string& base = fixture.folder.Path();
    const std::string closeCommand =
        CurlCommand(server, base + "/close.cfg", fixture.curlFolder, true, tls, itemCount);
    const std::string reuseCommand =
        CurlCommand(server, base + "/reuse.cfg", fixture.curlFolder, false, tls, itemCount);
    const auto runCurl = [&](const std::string& command) {
        if (std::system(command.c_str()) != 0) throw std::runtime_error("curl failed");
    };
    std::vector<double> ours, close, reuse, busy;
    std::uint64_t ourConnections = 0, closeConnections = 0, reuseConnections = 0;
    // A warm-up round of each, untimed.
    RunJob(server, fixture.jobFolder, itemCount);
    Empty(fixture.jobFolder);
    runCurl(closeCommand);
    runCurl(reuseCommand);
    Empty(fixture.curlFolder);
    for (auto _ : state) {
        std::uint64_t before = server.Connections();
        ours.push_back(
            TimeSeconds([&] { busy.push_back(RunJob(server, fixture.jobFolder, itemCount)); }));
        ourConnections = server.Connections() - before;
        Empty(fixture.jobFolder);
        before = server.Connections();
        close.push_back(TimeSeconds([&] { runCurl(closeCommand); }));
        closeConnections = server.Connections() - before;
        Empty(fixture.curlFolder);
        before = server.Connections();
        reuse.push_back(TimeSeconds([&] { runCurl(reuseCommand); }));
        reuseConnections = server.Connections() - before;
        Empty(fixture.curlFolder);
        state.SetIterationTime(ours.back());
    }
    const double oursRate = itemCount / benchtools::Median(ours);
    const double closeRate = itemCount / benchtools::Median(close);
    const double reuseRate = itemCount / benchtools::Median(reuse);
    state.counters["ours_files_per_s"] = oursRate;
    state.counters["curl_new_conn_files_per_s"] = closeRate;
    state.counters["curl_reuse_files_per_s"] = reuseRate;
    state.counters["ratio_new_conn"] = oursRate / closeRate;
    state.counters["ratio_reuse"] = oursRate / reuseRate;
    state.counters["ours_job_cpu_us_per_file"] = benchtools::Median(busy) * 1e6 / itemCount;
    state.counters["ours_us_per_file"] = benchtools::Median(ours) * 1e6 / itemCount;
    state.counters["ours_conns"] = static_cast<double>(ourConnections);
    state.counters["curl_new_conn_conns"] = static_cast<double>(closeConnections);
    state.counters["curl_reuse_conns"] = static_cast<double>(reuseConnections);
}

void BM_SmallDownloadsPlain(benchmark::State& state) {
    SmallDownloads(state, false);
}
void BM_SmallDownloadsTls(benchmark::State& state) {
    SmallDownloads(state, true);
}

BENCHMARK(BM_SmallDownloadsPlain)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// Over TLS the handshakes take most of the time, on both sides: 200 items tell as much as more.
BENCHMARK(BM_SmallDownloadsTls)->Arg(200)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
