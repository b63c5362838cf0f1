// Fuzz target: arbitrary bytes as an HTTP answer, read by both engines' head parsers whole and
// cut in two at a position the first two bytes choose. The parsers must never fail, and each
// must give the same outputs, the same head text and the same body start either way.
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/response/GetEngineResponseReading.h"
#include "agent/net/http/response/ResponseReading.h"
#include "agent/net/relayio/HeaderHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Keeps a copy of the head text the parser hands over, so that it can go into the compared
// outcome; the base handler still does its own work first. The text stays empty if no head is ever
// handed over.
class HeadKeeper : public HeaderHandler {
public:
    HeadKeeper() : HeaderHandler(U8("fuzz")) {}
    void ProcessResponseHeader(const UStringRef<UTF8>& head) override {
        HeaderHandler::ProcessResponseHeader(head);
        text = EncodingCast<std::string>(head);
    }
    std::string text;
};

// Everything a parser gave, as one text.
template <class Feed>
std::string Outcome(std::string answer, std::size_t cut, Feed feed) {
    // These live outside the loop because the second call must go on from what the first left in
    // them, `last` above all. If the head never ends, `rest` stays empty and whatever was set so
    // far is still compared.
    int ended = 0, status = 0;
    unsigned long long length = 0;
    bool hasLength = false, chunked = false, keepAlive = false;
    CopiedUString<UTF8> server, proxy, location;
    char last = 0;
    std::string rest;
    std::string head;
    // With 10 bytes and a cut of 3 the pieces are bytes 0-2 and 3-9. A cut equal to the size is
    // the whole feed: its second piece is empty, and is passed only if the head has not ended.
    const std::size_t bounds[] = {0, cut, answer.size()};
    for (int i = 0; i < 2 && !ended; ++i) {
        char* restStart = nullptr;
        int restLength = 0;
        ended = feed(answer.data() + bounds[i], static_cast<int>(bounds[i + 1] - bounds[i]),
                     &restStart, &restLength, &last, &status, &length, &hasLength, &server, &proxy,
                     &location, chunked, keepAlive, head);
        if (ended) {
            Require(restLength >= 0);
            rest.assign(restStart, static_cast<std::size_t>(restLength));
            // The parser sees one piece at a time, so bytes of a piece not yet fed are added here;
            // otherwise a head ending in the first piece would seem to have a shorter body than in
            // the whole feed.
            rest += answer.substr(bounds[i + 1]);
            // A cut may fall between the two bytes of a line break, leaving the '\n' at the front
            // of the rest. Dropping it here makes both feeds name the same body start.
            if (last == '\r' && !rest.empty() && rest[0] == '\n') rest.erase(0, 1);
        }
    }
    return std::to_string(ended) + "|" + std::to_string(status) + "|" + std::to_string(length) +
           "|" + std::to_string(hasLength) + std::to_string(chunked) + std::to_string(keepAlive) +
           "|" + EncodingCast<std::string>(server.Ref()) + "|" +
           EncodingCast<std::string>(proxy.Ref()) + "|" +
           EncodingCast<std::string>(location.Ref()) + "|" + head + "|" + rest;
}

std::string RequestEngine(const std::string& answer, std::size_t cut) {
    HttpRequestInfoWorker worker;
    HeadKeeper handler;
    return Outcome(
        answer, cut,
        [&](char* block, int length, char** rest, int* restLength, char* last, int* status,
            unsigned long long* contentLength, bool* hasLength, CopiedUString<UTF8>* server,
            CopiedUString<UTF8>* proxy, CopiedUString<UTF8>* location, bool& chunked,
            bool& keepAlive, std::string& head) {
            const int ended =
                CheckHeaders(&worker, block, length, rest, restLength, last, status, contentLength,
                             hasLength, handler, server, proxy, location, chunked, keepAlive);
            head = handler.text;
            return ended;
        });
}

std::string GetEngine(const std::string& answer, std::size_t cut) {
    // The text and line counters are captured by reference, so the second piece continues the head
    // begun in the first.
    GetEngineHeadText text;
    int lineStart = 0, lineCount = 0;
    return Outcome(
        answer, cut,
        [&](char* block, int length, char** rest, int* restLength, char* last, int* status,
            unsigned long long* contentLength, bool* hasLength, CopiedUString<UTF8>* server,
            CopiedUString<UTF8>* proxy, CopiedUString<UTF8>* location, bool& chunked,
            bool& keepAlive, std::string& head) {
            const int ended =
                CheckHeaders(block, length, rest, restLength, last, text.used, &text.text,
                             text.capacity, lineStart, lineCount, status, contentLength, hasLength,
                             server, proxy, location, chunked, keepAlive);
            // `used` counts one more than the characters taken; the test for zero keeps the
            // subtraction from wrapping to a huge length.
            head = text.text && text.used > 0
                       ? std::string(text.text, static_cast<std::size_t>(text.used - 1))
                       : "";
            return ended;
        });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string answer(reinterpret_cast<const char*>(data + 2), size - 2);
    // The + 1 lets the cut fall at the very end and avoids a zero divisor for an empty answer.
    // Bytes 1 and 2 make 258, which for 100 bytes gives 258 % 101 = 56.
    const std::size_t cut = (std::size_t{data[0]} << 8 | data[1]) % (answer.size() + 1);
    // Each engine is compared only with itself; the two may differ from each other.
    Require(RequestEngine(answer, answer.size()) == RequestEngine(answer, cut));
    Require(GetEngine(answer, answer.size()) == GetEngine(answer, cut));
    return 0;
}
