// Reading an answer in the request engine: the head parser (CheckHeaders), the socket read with
// its error rule (Read), the drain of a chunked body (ReadChunkedData), the head text's upkeep,
// and the answer-reading loop that ties them together (ReadAnswer). The parser keeps its state in
// the worker record, so a head may arrive split anywhere, also between a CR and its LF.
#pragma once

#include "agent/net/http/response/HeadParsing.h"
#include "foundation/text/strings/CopiedUString.h"

#include <atomic>

class DataReceiver;
class HeaderHandler;
class SocketReaderWriter;
struct HttpRequestInfoWorker;

// Consumes bytes of the block until the head ends (HeadEnded, 1), the block is used up
// (HeadIncomplete, 0) or the head's text would grow past longestAnswerHead (HeadTooLong, -1;
// HeadParsing.h); `rest` and `restLength` then describe the unconsumed bytes. At the end of the
// head the handler gets the
// head in lower case, each line ended by the one terminator it kept, and the head text is
// emptied. The outputs are set only when their line is seen; challenge values keep their line
// ends, so that several challenges stay one per line.
int CheckHeaders(HttpRequestInfoWorker* worker, char* block, int length, char** rest,
                 int* restLength, char* lastChar, int* status, unsigned long long* contentLength,
                 bool* hasContentLength, HeaderHandler& handler,
                 CopiedUString<UTF8>* serverChallenge, CopiedUString<UTF8>* proxyChallenge,
                 CopiedUString<UTF8>* location, bool& chunked, bool& keepAlive);

// Reads at most `size` bytes. False when the read failed (the worker's result becomes -100 when
// its stop check says stop, else -10) or the connection closed; otherwise `count` is set.
bool Read(HttpRequestInfoWorker* worker, SocketReaderWriter& readerWriter, int socket, char* buffer,
          int size, int* count, bool useTLS, bool sendBack);

// Drains a chunked body, starting with `rest`, reading further blocks into `buffer`. True when
// the body was read to its end. A chunk size that cannot be read ends it as a failed read does.
bool ReadChunkedData(HttpRequestInfoWorker* worker, SocketReaderWriter& readerWriter, int socket,
                     char* buffer, int size, char* rest, int restLength, bool useTLS,
                     bool sendBack);

void AddToHeaderLine(char c, HttpRequestInfoWorker* worker);
void ClearHeaderBuf(HttpRequestInfoWorker* worker);
void FreeHeaderBuffer(HttpRequestInfoWorker* worker);

// Reads one answer: the head into the worker's parser state and outputs (status, challenges,
// location), the body into `body` (started and ended by the caller; null drops it). Ends at the
// end of the connection, when the content length has arrived, after the head of a CONNECT
// exchange's 200 answer, or after draining a 407 answer's chunked body; a chunked body of any
// other answer records -29, and a head longer than longestAnswerHead records -10 (-100 under a
// stop). Each read raises `progressCount`. Returns whether the answer carried
// a Proxy-Connection keep-alive field.
bool ReadAnswer(HttpRequestInfoWorker& worker, SocketReaderWriter& readerWriter, int socket,
                DataReceiver* body, std::atomic<int>* progressCount);

// The answer-reading buffer's size.
inline constexpr int answerBufferSize = 4096;
