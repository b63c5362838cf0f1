// The request engine's answer reading.
#include "agent/net/http/response/ResponseReading.h"

#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/records/RequestResults.h"
#include "agent/net/http/response/ChunkDrain.h"
#include "agent/net/http/response/HeadParsing.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/net/relayio/SocketReaderWriter.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstring>
#include <string>

namespace {

class WorkerHeadText final : public HeadText {
public:
    explicit WorkerHeadText(HttpRequestInfoWorker& worker) : worker_(worker) {}
    void Add(char c) override { AddToHeaderLine(c, &worker_); }
    UStringRef<UTF8> Text() const override { return worker_.headerBuffer.Ref(); }

private:
    HttpRequestInfoWorker& worker_;
};

void RecordReceiveFailure(HttpRequestInfoWorker* worker) {
    const bool stop = worker->stopCheck && worker->stopCheck->GetStop();
    worker->result = stop ? RequestStopped : RequestReceiveFailed;
}

// Clears the buffer and reads into all of it but the last byte, which stays a NUL.
bool ReadBlock(HttpRequestInfoWorker* worker, SocketReaderWriter& readerWriter, int socket,
               char* buffer, int size, int& count, bool useTLS, bool sendBack) {
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    return Read(worker, readerWriter, socket, buffer, size - 1, &count, useTLS, sendBack);
}

} // namespace

void AddToHeaderLine(char c, HttpRequestInfoWorker* worker) {
    worker->headerBuffer += static_cast<UTF8::Unit>(c);
}

void ClearHeaderBuf(HttpRequestInfoWorker* worker) {
    worker->headerBuffer = CopiedUString<UTF8>();
}

void FreeHeaderBuffer(HttpRequestInfoWorker* worker) {
    ClearHeaderBuf(worker);
}

int CheckHeaders(HttpRequestInfoWorker* worker, char* block, int length, char** rest,
                 int* restLength, char* lastChar, int* status, unsigned long long* contentLength,
                 bool* hasContentLength, HeaderHandler& handler,
                 CopiedUString<UTF8>* serverChallenge, CopiedUString<UTF8>* proxyChallenge,
                 CopiedUString<UTF8>* location, bool& chunked, bool& keepAlive) {
    WorkerHeadText text(*worker);
    const HeadFields fields{status,     contentLength,   hasContentLength, &chunked,
                            &keepAlive, serverChallenge, proxyChallenge,   location};
    const int ended =
        ScanHeadBlock(HeadReaderKind::RequestEngine, text, block, length, rest, restLength,
                      lastChar, worker->headerLineStart, worker->headerLineCount, fields);
    if (ended != HeadEnded) return ended;
    std::string head = EncodingCast<std::string>(worker->headerBuffer.Ref());
    LowerAsciiInPlace(head.data(), head.size());
    ClearHeaderBuf(worker);
    handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(head));
    return 1;
}

bool Read(HttpRequestInfoWorker* worker, SocketReaderWriter& readerWriter, int socket, char* buffer,
          int size, int* count, bool useTLS, bool sendBack) {
    const int n =
        readerWriter.Read(useTLS, socket, buffer, static_cast<unsigned long>(size), sendBack);
    if (n < 0) {
        RecordReceiveFailure(worker);
        return false;
    }
    if (n == 0) return false;
    *count = n;
    return true;
}

bool ReadChunkedData(HttpRequestInfoWorker* worker, SocketReaderWriter& readerWriter, int socket,
                     char* buffer, int size, char* rest, int restLength, bool useTLS,
                     bool sendBack) {
    const ChunkBlockReader read = [&](char* into, int room, int& count) {
        return ReadBlock(worker, readerWriter, socket, into, room, count, useTLS, sendBack);
    };
    const ChunkDrainEnd end = DrainChunks(read, buffer, size, rest, restLength);
    if (end == ChunkDrainEnd::BadChunkSize) RecordReceiveFailure(worker);
    return end == ChunkDrainEnd::Complete;
}

bool ReadAnswer(HttpRequestInfoWorker& worker, SocketReaderWriter& readerWriter, int socket,
                DataReceiver* body, std::atomic<int>* progressCount) {
    worker.headerLineStart = 0;
    worker.headerLineCount = 0;
    ClearHeaderBuf(&worker);
    char lastChar = 0;
    worker.status = 0;
    unsigned long long contentLength = 0;
    bool hasContentLength = false;
    bool chunked = false;
    bool keepAlive = false;
    bool sendBack = false;
    // 0 in the head, 2 in the body.
    int headState = 0;
    // The head ended with a CR at the end of a block: an LF that opens the next block is its pair.
    bool pairPending = false;
    char buffer[answerBufferSize];
    CopiedUString<UTF8> unusedText;
    for (;;) {
        // A failed read ends the loop; a read that finds the connection closed still counts as
        // progress before it does.
        std::memset(buffer, 0, sizeof buffer);
        const int count =
            readerWriter.Read(worker.useTLS, socket, buffer, answerBufferSize - 1, sendBack);
        if (count < 0) {
            RecordReceiveFailure(&worker);
            break;
        }
        if (progressCount) ++*progressCount;
        if (count == 0) {
            // Closed before the head ended, or before a 200 answer's announced body arrived:
            // what was read is not the answer, and must not pass for it.
            const bool shortBody = worker.status == 200 && hasContentLength && contentLength > 0;
            if (headState == 0 || shortBody) worker.result = RequestReceiveFailed;
            break;
        }
        char* rest = buffer;
        int restLength = count;
        if (pairPending && restLength > 0 && *rest == '\n') {
            ++rest;
            --restLength;
        }
        pairPending = false;
        if (headState == 0) {
            const int ended =
                CheckHeaders(&worker, buffer, count, &rest, &restLength, &lastChar, &worker.status,
                             &contentLength, &hasContentLength, *worker.headerHandler,
                             worker.serverChallenge ? worker.serverChallenge : &unusedText,
                             worker.proxyChallenge ? worker.proxyChallenge : &unusedText,
                             worker.location ? worker.location : &unusedText, chunked, keepAlive);
            if (ended == HeadTooLong) {
                // The head goes on past what any answer needs: the transfer fails, and the
                // connection closes with it.
                RecordReceiveFailure(&worker);
                keepAlive = false;
                break;
            }
            if (ended == HeadIncomplete) continue;
            if (worker.method == GET) sendBack = worker.headerHandler->sendBackChannel;
            if (lastChar == '\r') {
                if (restLength > 0 && *rest == '\n') {
                    ++rest;
                    --restLength;
                } else if (restLength == 0) {
                    pairPending = true;
                }
            }
            headState = 2;
        }
        if (chunked && restLength > 0) {
            if (worker.status == 407)
                ReadChunkedData(&worker, readerWriter, socket, buffer, answerBufferSize, rest,
                                restLength, worker.useTLS, false);
            else
                worker.result = RequestChunkedBody;
            break;
        }
        if (restLength > 0) {
            if (body) {
                body->Receive(ConstData(reinterpret_cast<const std::uint8_t*>(rest),
                                        static_cast<std::uint32_t>(restLength)));
                if (worker.method == GET && worker.progress &&
                    !worker.progress(U8("Receiving data"))) {
                    worker.result = RequestStopped;
                    break;
                }
            }
            const auto received = static_cast<unsigned long long>(restLength);
            contentLength = received < contentLength ? contentLength - received : 0;
        }
        const bool complete = (hasContentLength && contentLength == 0) ||
                              (worker.connectRequest && worker.status == 200);
        // An LF still due after the head's final CR is read first, so that it opens neither the
        // tunnel's stream nor the next answer.
        if (complete && !pairPending) break;
    }
    return keepAlive;
}
