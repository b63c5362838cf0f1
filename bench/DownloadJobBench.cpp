// A download job moving 1 GiB over loopback from the transport benchmark's server: the whole
// transfer (block digests, the temporary file, the move into place) beside curl writing into the
// same folder, and the resume of a half file (the re-hash of the partial file and the rest of the
// transfer) beside curl continuing it with -C -. Both sides of the resume start from a copy of
// the same half file, made inside the timing.
#include "ToolComparison.h"

#include "agent/actions/downloads/HttpRestartableHandler.h"
#include "agent/actions/downloads/JobThread.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"

#include "TransportBenchServer.h"

#include <signal.h>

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

BENCHMARK(BM_JobTransfer)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_JobResume)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
