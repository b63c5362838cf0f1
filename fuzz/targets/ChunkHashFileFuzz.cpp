// Fuzz target: a chunk-hash file and its partial file from arbitrary bytes (the first two bytes
// give the length of the chunk-hash part). Checking them never fails: the transfer resumes at a
// whole number of verified blocks within the partial file, or starts again at 0 with an empty
// partial file and no chunk-hash file.
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/HttpRestartableHandler.h"
#include "foundation/core/textview/StdTextViews.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::int64_t SizeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("chunk-hash", "1_hash");
    static const DownloadFileInfo info("http://127.0.0.1/Content1.txt", "", "", "", true, true, 1,
                                       false);
    if (size < 2) return 0;
    const std::size_t split = std::min<std::size_t>(size - 2, data[0] << 8 | data[1]);
    const std::string partial = folder.path + "/1_tmp";
    WriteBytes(folder.file, data + 2, split);
    WriteBytes(partial, data + 2 + split, size - 2 - split);
    const std::int64_t partialSize = static_cast<std::int64_t>(size - 2 - split);
    HttpRestartableHandler handler({});
    handler.Set(info, URL(U8("http://127.0.0.1/Content1.txt")),
                FileLocation(StdToUTF8Ref(folder.path)), FileName(U8("1")), 0, 0, U8(""), false, 0,
                0, 0, false, 0, 0);
    Fuzz::Require(handler.NeedToReceive());
    const std::uint64_t resume = handler.BytesReceived();
    Fuzz::Require(resume % 10000 == 0);
    Fuzz::Require(static_cast<std::int64_t>(resume) <= partialSize);
    if (resume == 0) {
        Fuzz::Require(SizeOf(partial) == 0);
        Fuzz::Require(SizeOf(folder.file) == -1);
    }
    ::unlink(partial.c_str());
    ::unlink(folder.file.c_str());
    return 0;
}
