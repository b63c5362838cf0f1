// Reading an answer in the single-request GET engine: the same head parser, read and chunk drain
// as the request engine's, with the head's text in a caller-owned character array, the status
// read by the C library's conversion, challenge values taken as local 8-bit text, no header
// handler, and failures raised as exceptions.
#pragma once

#include "agent/net/http/response/HeadParsing.h"
#include "foundation/text/strings/CopiedUString.h"

class HttpHandlerBase;
class SocketReaderWriter;

// The caller's head text: a NUL-terminated array; `used` counts its bytes and the NUL.
struct GetEngineHeadText {
    GetEngineHeadText() = default;
    GetEngineHeadText(const GetEngineHeadText&) = delete;
    GetEngineHeadText& operator=(const GetEngineHeadText&) = delete;
    ~GetEngineHeadText() { delete[] text; }

    char* text = nullptr;
    int used = 0;
    int capacity = 0;
};

// Appends a byte, growing the array in steps of 256 bytes (at least doubling it) when it is full;
// when memory runs out the byte is dropped.
void AddToHeaderLine(char c, int& used, char** text, int& capacity);

// The head parser: as the request engine's (with the same results and the same limit), except
// that at the end of the head the text is lower-cased in place and left to the caller, and no
// handler is called.
int CheckHeaders(char* block, int length, char** rest, int* restLength, char* lastChar, int& used,
                 char** text, int& capacity, int& lineStart, int& lineCount, int* status,
                 unsigned long long* contentLength, bool* hasContentLength,
                 CopiedUString<UTF8>* serverChallenge, CopiedUString<UTF8>* proxyChallenge,
                 CopiedUString<UTF8>* location, bool& chunked, bool& keepAlive);

// Reads at most `size` bytes: false when the connection closed, else `count` is set. A failed
// read asks the handler's stop check (which raises its own exception when a stop is pending) and
// then throws Http_err_SOCKET_RECEIVE.
bool Read(HttpHandlerBase& handler, SocketReaderWriter& readerWriter, int socket, char* buffer,
          int size, int* count, bool useTLS, bool sendBack);

// Drains a chunked body as the request engine does. A chunk size that cannot be read throws
// Http_err_SOCKET_RECEIVE; a closed connection ends the drain quietly.
void ReadChunkedData(HttpHandlerBase& handler, SocketReaderWriter& readerWriter, int socket,
                     char* buffer, int size, char* rest, int restLength, bool useTLS,
                     bool sendBack);
