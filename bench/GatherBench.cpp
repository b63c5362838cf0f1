// Unpacking a full-site archive of 2,000 files, 200 MB in all, into a site's stage folder, beside
// `pigz -dz | sha256sum` over the same archive bytes in pigz's own zlib file: both expand the
// archive and hash every byte once; ours also writes each file, checks it against the list's
// SHA-256 and sets its time. The files are the mixed content of the compression benchmark, each
// of its own seed. "ratio" is the speed of ours over the pipeline's (above 1 faster). pigz expands
// on one thread (zlib streams do not split), sha256sum on another.
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/CompressedFileWriter.h"
#include "agent/sites/gather/Gather.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/fileio/FileWritingPath.h"

#include "bench/MixedContent.h"
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t fileCount = 2000;
constexpr std::size_t fileSize = 100u * 1000u;

std::string PathOf(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

void AppendLittleEndian(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i, value >>= 8)
        out.push_back(static_cast<char>(value & 0xFF));
}

// The uncompressed archive of the files and the list that names them with their SHA-256.
void MakeArchive(std::string& archive, STDFileList& list) {
    const std::string date = "Fri, 18 Dec 2026 07:00:00 +0000";
    for (std::size_t i = 0; i < fileCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%04zu.zqv", i);
        const std::string content = benchtools::MixedContent(fileSize, i + 1);
        OpenSSLHashReceiver digest;
        StartReceiveAndEnd(digest(nidSHA256), ConstData(std::string_view(content)));
        list.AddItem(STDFileItem(STDFileItem::ClientFileType(),
                                 URL(StdToUTF8Ref(std::string("http://relay/") + name)),
                                 StdToUTF8Ref(name), Instant(1'700'000'000'000'000), content.size(),
                                 {digest.Value()}, ManyVersion{1}, ManyVersion{1}, U8("")));
        archive += "2_";
        archive.push_back(static_cast<char>(std::strlen(name)));
        archive += name;
        archive.push_back(static_cast<char>(date.size()));
        archive += date;
        AppendLittleEndian(archive, static_cast<std::uint32_t>(content.size()));
        archive += content;
    }
    archive += std::string("_\0", 2);
}

} // namespace

static void BM_ExtractFilesBesidePigzAndSha256sum(benchmark::State& state) {
    benchtools::BenchFolder folder("zelbench-gather");
    StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Path())));
    ::mkdir(PathOf(StoragePath::GetDataLocation()).c_str(), 0700);
    AdviceList& advice = AdviceList::TheAdviceList();
    Site* site = Site::CreateSite(SiteType(), URL(U8("http://relay:52311/cgi-bin/opsite1")),
                                  U8("opsite1"), U8("a@b"));
    if (!site) {
        state.SkipWithError("no site");
        return;
    }
    const std::string stage = PathOf(site->m_gatherFolder);
    STDFileList list(ClientFilesOnly, nullptr);
    std::string archive;
    MakeArchive(archive, list);
    const std::string ours = folder.Path() + "/archive.sc";
    const std::string plain = folder.Path() + "/archive";
    const std::string theirs = folder.Path() + "/archive.zz";
    {
        FileWritingPath file(FileLocation(StdToUTF8Ref(ours)),
                             FileWritingPath::OpenNewFileOrAsNewFile());
        CompressedFileWriter writer;
        StartReceiveAndEnd(writer(file, 0), ConstData(std::string_view(archive)));
        std::ofstream(plain, std::ios::binary) << archive;
    }
    if (benchtools::TimeCommand("pigz -z -c '" + plain + "' > '" + theirs + "'", 1) < 0) {
        state.SkipWithError("pigz failed");
        return;
    }
    std::filesystem::remove(plain);
    HashAlgorithms allowed;
    AllowableHashAlgorithms::PushDefaultAllowed(allowed);
    Gather gather(advice, *site, allowed);
    benchtools::CompareWithCommand(
        state, "pigz_sha256sum", "pigz -dz -c '" + theirs + "' | sha256sum > /dev/null", [&] {
            std::filesystem::remove_all(stage);
            ::mkdir(stage.c_str(), 0700);
            gather.ExtractFiles(FileLocation(StdToUTF8Ref(ours)), list);
            if (std::filesystem::file_size(stage + "/file1999.zqv") != fileSize) std::abort();
            return 0;
        });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * archive.size()));
    Site::DestroyAll();
    Site::CloseSiteDataDb();
}

BENCHMARK(BM_ExtractFilesBesidePigzAndSha256sum)->Unit(benchmark::kMillisecond)->Iterations(3);
