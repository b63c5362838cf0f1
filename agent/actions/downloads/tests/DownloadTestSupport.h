// Support of the download job tests: file contents and digests, reading and writing files, and a
// loopback server that serves one file with byte ranges as a relay does.
#pragma once

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/ScriptedHttpServer.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

namespace DownloadTests {

inline FileLocation Location(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

// `size` bytes that differ from block to block.
inline std::string Content(std::size_t size, unsigned seed = 7) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

inline std::string Sha256Hex(const std::string& bytes) {
    OpenSSLHashReceiver digest;
    digest(GetEVP_MD(nidSHA256));
    digest.Start();
    digest.Receive(ConstData(std::string_view(bytes)));
    digest.ReceiveEnd();
    return digest.Value().AsHexString();
}

inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The chunk-hash file of the first `blocks` blocks of `content`.
inline std::string HashFileOf(const std::string& content, std::size_t blocks) {
    std::string file = "hash2.0";
    file.resize(64, '\0');
    for (std::size_t k = 0; k < blocks; ++k)
        file += Sha256Hex(content.substr(k * 10000, 10000));
    return file;
}

// Serves `content` at every path: "Range: bytes=N-" with N > 0 gets 206 and its Content-Range,
// anything else the whole file with 200. The first answer may be cut after `cutAt` bytes.
class RangeServer {
public:
    explicit RangeServer(std::string content, std::optional<std::size_t> cutAt = std::nullopt)
        : content_(std::move(content)), cutAt_(cutAt) {
        server.SetResponder(
            [this](const Testing::ScriptedRequest& request) { return Answer(request); });
    }

    Testing::ScriptedAnswer Answer(const Testing::ScriptedRequest& request) {
        std::size_t from = 0;
        if (const auto range = request.Header("Range"); range && range->rfind("bytes=", 0) == 0)
            from = std::stoull(range->substr(6));
        Testing::ScriptedAnswer answer;
        if (from > 0 && from < content_.size()) {
            answer.status = "206 Partial Content";
            answer.headers.push_back("Content-Range: bytes " + std::to_string(from) + "-" +
                                     std::to_string(content_.size() - 1) + "/" +
                                     std::to_string(content_.size()));
            answer.body = content_.substr(from);
        } else {
            answer.body = content_;
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (cutAt_) answer.truncateAt = *cutAt_;
        cutAt_.reset();
        return answer;
    }

    Testing::ScriptedHttpServer server;

private:
    std::string content_;
    std::mutex lock_;
    std::optional<std::size_t> cutAt_;
};

} // namespace DownloadTests
