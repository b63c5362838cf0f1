// Archives of client files beside `tar czf` of the same files: 1,000 files of 10 KB, and one file
// of 100 MB, of content that compresses about as logs and reports do.
//
// BM_ArchiveBuild times a whole first build (every file selected, copied into "Next", hashed
// with SHA-1 and SHA-256, listed in the index and written into the compressed container);
// BM_ArchiveContainer times the compressed container alone over the same files. "ratio" is our
// speed over tar's (above 1 faster), "size_ratio" our container's size over the .tar.gz's. Both
// compress on one thread at zlib's default level, as tar's gzip does.
#include "agent/reports/archive/ArchiveBuild.h"
#include "agent/reports/archive/ArchiveWriter.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"

#include "bench/MixedContent.h"
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

UStringRef<UTF8> Text(const std::string& text) {
    return UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(text.data()),
                            reinterpret_cast<const std::uint8_t*>(text.data()) + text.size());
}

FileLocation At(const std::string& path) {
    return FileLocation(Text(path));
}

// The agent's surroundings reduced to what a build on its own needs: no stop, no logs, no
// encryption, no signature, 64-bit sizes.
class BenchArchiveServices : public ArchiveBuildServices {
public:
    Instant Now() override { return Instant::Now(); }
    bool StopRequested() override { return false; }
    void BalanceCpu() override {}
    void DebugMessage(std::string_view) override {}
    void DebugMessage(std::string_view, const FileLocation&) override {}
    void LogEntry(std::string_view) override {}
    std::string ReportEncryption() override { return "none"; }
    bool ArchiveAllowUTF8() override { return true; }
    IANANamedTextEncoding ExchangeEncoding() override { return IANANamedTextEncoding("UTF-8"); }
    bool IsAuthenticationCompatible() override { return false; }
    bool IsArchive64Compatible() override { return true; }
    bool IsEncryptionCompatible() override { return false; }
    bool SigningCredentials(X509*&, EVP_PKEY*&) override { return false; }
    X509* LoadEncryptionCertificate() override { return nullptr; }
    std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() override { return nullptr; }
    std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override { return nullptr; }
};

// The input files in "src" of a bench folder, the client settings (in configuration files of the
// folder) naming them as one file set, and the data folder of the archive folders.
class ArchiveInput {
public:
    // Layout 0: 1,000 files of 10,000 bytes; 1: one file of 100,000,000 bytes.
    explicit ArchiveInput(int layout) : folder_("zelbench-archive") {
        std::filesystem::create_directory(Source());
        if (layout == 0) {
            const std::string content = benchtools::MixedContent(1000 * 10000);
            for (int i = 0; i < 1000; ++i)
                Write("file" + std::to_string(i) + ".log", content.substr(i * 10000u, 10000));
        } else {
            Write("big.log", benchtools::MixedContent(100u * 1000u * 1000u));
        }
        ConfigFilePaths paths;
        for (std::string* path : {&paths.client, &paths.relay, &paths.pluginPortal, &paths.server,
                                  &paths.reportsServer, &paths.webUIService}) {
            *path = folder_.Path() + "/" + std::filesystem::path(*path).filename().string();
        }
        std::ofstream(paths.client).flush();
        UseConfigFiles(paths);
        configobfuscator::PasswordFilePaths passwords;
        passwords.client = folder_.Path() + "/zelclient.obf";
        configobfuscator::UsePasswordFiles(passwords);
        Set("_ZELClient_ArchiveManager_FileSet-Logs", Source() + "/*.log");
        Set("_ZELClient_ArchiveManager_MaxArchiveSize", "1000000000000");
        folders_ = CreateArchiveFileLocations(At(folder_.Path() + "/data"));
    }

    std::string Source() const { return folder_.Path() + "/src"; }
    const ArchiveFolders& Folders() const { return folders_; }
    std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }
    std::int64_t Bytes() const { return bytes_; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Source()))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    void Write(const std::string& name, const std::string& content) {
        std::ofstream(Source() + "/" + name, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        bytes_ += static_cast<std::int64_t>(content.size());
    }
    static void Set(const std::string& name, const std::string& value) {
        if (!UnixPlatform::ZELSettingStore().Set(U8("Client"), Text(name), Text(value),
                                                 Instant::Now(), nullptr)) {
            throw std::runtime_error("cannot store " + name);
        }
    }

    benchtools::BenchFolder folder_;
    ArchiveFolders folders_;
    std::int64_t bytes_ = 0;
};

std::string TarCommand(const ArchiveInput& input) {
    return "tar czf '" + input.Path("files.tar.gz") + "' -C '" + input.Source() + "' .";
}

void ReportSizes(benchmark::State& state, const std::string& ours, const ArchiveInput& input) {
    state.SetBytesProcessed(state.iterations() * input.Bytes());
    state.counters["size_ratio"] =
        static_cast<double>(std::filesystem::file_size(ours)) /
        static_cast<double>(std::filesystem::file_size(input.Path("files.tar.gz")));
}

} // namespace

static void BM_ArchiveBuild(benchmark::State& state, int layout) {
    const ArchiveInput input(layout);
    BenchArchiveServices services;
    SetArchiveBuildServices(&services);
    benchtools::CompareWithCommand(state, "tar", TarCommand(input), [&] {
        BuildArchive(input.Folders(), 1000, {"sha1", "sha256"});
        return 0;
    });
    SetArchiveBuildServices(nullptr);
    ReportSizes(state, input.Path("data/Archive/Next/Archive.dat"), input);
}

static void BM_ArchiveContainer(benchmark::State& state, int layout) {
    const ArchiveInput input(layout);
    const std::vector<std::string> names = input.Names();
    const std::string container = input.Path("container.dat");
    benchtools::CompareWithCommand(state, "tar", TarCommand(input), [&] {
        UnixPlatform::FileWritingPath path;
        path.OpenNewOrAsNew(At(container));
        ArchiveWriter writer(path, ArchiveWriter::FormatCompressed, ArchiveWriter::MaxFileSize64,
                             ArchiveWriter::FilenameUTF8);
        for (const std::string& name : names) {
            const std::string file = input.Source() + "/" + name;
            writer.AddFile(At(file), Text(name), Instant::Now());
        }
        writer.End();
        return 0;
    });
    ReportSizes(state, container, input);
}

BENCHMARK_CAPTURE(BM_ArchiveBuild, files_1000x10KB, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ArchiveBuild, file_1x100MB, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ArchiveContainer, files_1000x10KB, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ArchiveContainer, file_1x100MB, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
