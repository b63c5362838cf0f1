// The GET engine's answer reading.
#include "agent/net/http/response/GetEngineResponseReading.h"

#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "agent/net/http/response/ChunkDrain.h"
#include "agent/net/http/response/HeadParsing.h"
#include "agent/net/relayio/SocketReaderWriter.h"
#include "foundation/io/errorfamily/HttpErrors.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

class ArrayHeadText final : public HeadText {
public:
    ArrayHeadText(int& used, char** text, int& capacity)
        : used_(used), text_(text), capacity_(capacity) {}
    void Add(char c) override { AddToHeaderLine(c, used_, text_, capacity_); }
    UStringRef<UTF8> Text() const override {
        if (!*text_ || used_ < 1) return {};
        const auto* begin = reinterpret_cast<const UTF8::Unit*>(*text_);
        return UStringRef<UTF8>(begin, begin + used_ - 1);
    }

private:
    int& used_;
    char** text_;
    int& capacity_;
};

constexpr int headGrowth = 256;

} // namespace

void AddToHeaderLine(char c, int& used, char** text, int& capacity) {
    // An array not made yet holds the empty text.
    const int bytes = *text && used > 0 ? used - 1 : 0;
    if (!*text || bytes + 1 >= capacity) {
        // Steps of 256 bytes, at least doubling, so that a long head is not copied over and over.
        const int old = *text ? capacity : 0;
        if (old > INT_MAX / 2) return;
        const int grown = old + (old > headGrowth ? old : headGrowth);
        char* larger = new (std::nothrow) char[static_cast<std::size_t>(grown)];
        if (!larger) return;
        if (*text) std::memcpy(larger, *text, static_cast<std::size_t>(bytes));
        delete[] * text;
        *text = larger;
        capacity = grown;
    }
    (*text)[bytes] = c;
    (*text)[bytes + 1] = 0;
    used = bytes + 2;
}

int CheckHeaders(char* block, int length, char** rest, int* restLength, char* lastChar, int& used,
                 char** text, int& capacity, int& lineStart, int& lineCount, int* status,
                 unsigned long long* contentLength, bool* hasContentLength,
                 CopiedUString<UTF8>* serverChallenge, CopiedUString<UTF8>* proxyChallenge,
                 CopiedUString<UTF8>* location, bool& chunked, bool& keepAlive) {
    ArrayHeadText head(used, text, capacity);
    const HeadFields fields{status,     contentLength,   hasContentLength, &chunked,
                            &keepAlive, serverChallenge, proxyChallenge,   location};
    const int ended = ScanHeadBlock(HeadReaderKind::GetEngine, head, block, length, rest,
                                    restLength, lastChar, lineStart, lineCount, fields);
    if (ended == HeadEnded && *text && used > 0)
        LowerAsciiInPlace(*text, static_cast<std::size_t>(used - 1));
    return ended;
}

bool Read(HttpHandlerBase& handler, SocketReaderWriter& readerWriter, int socket, char* buffer,
          int size, int* count, bool useTLS, bool sendBack) {
    const int n =
        readerWriter.Read(useTLS, socket, buffer, static_cast<unsigned long>(size), sendBack);
    if (n < 0) {
        handler.GetStop();
        throw Http_err_SOCKET_RECEIVE();
    }
    if (n == 0) return false;
    *count = n;
    return true;
}

void ReadChunkedData(HttpHandlerBase& handler, SocketReaderWriter& readerWriter, int socket,
                     char* buffer, int size, char* rest, int restLength, bool useTLS,
                     bool sendBack) {
    const ChunkBlockReader read = [&](char* into, int room, int& count) {
        std::memset(into, 0, static_cast<std::size_t>(room));
        return Read(handler, readerWriter, socket, into, room - 1, &count, useTLS, sendBack);
    };
    if (DrainChunks(read, buffer, size, rest, restLength) == ChunkDrainEnd::BadChunkSize)
        throw Http_err_SOCKET_RECEIVE();
}
