// Fuzz target: arbitrary bytes as the header text of an HTTP answer, read into a header set and
// by the readers of status lines. The set must hold as many pairs as the same text writes into a
// request receiver (or be refused by the size bound), and every text the readers give must lie
// inside the input; nothing else may be thrown.
#include "agent/webserver/protocol/HTTPHeaders.h"
#include "agent/webserver/protocol/HTTPRequestReceiver.h"
#include "agent/webserver/protocol/HeaderText.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct CountingReceiver : HTTPRequestReceiver {
    DataReceiver& StartField(const UStringRef<UTF8>&) override {
        ++fields;
        return DataReceiver::Ignore();
    }
    std::size_t fields = 0;
};

bool Inside(const UStringRef<UTF8>& part, const UStringRef<UTF8>& text) {
    return part.IsEmpty() || (part.begin() >= text.begin() && part.end() <= text.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(data);
    const UStringRef<UTF8> text(begin, begin + size);
    CountingReceiver receiver;
    PutAllFields(receiver, text);
    try {
        const HTTPHeaders headers(text);
        std::size_t pairs = 0;
        for (auto field = headers.begin(); !(field == headers.end()); ++field)
            ++pairs;
        Require(pairs == receiver.fields);
        ContentLength(headers);
    } catch (const ExceptionPL&) {
        Require(size > 1000);
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {
    }
    try {
        ParseStatusCode(text);
        Require(size >= 5);
    } catch (const NoHTTPStatusCode&) {
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {
    }
    Require(Inside(ParseReasonPhrase(text), text));
    Require(Inside(StatusHeader(text), text));
    Require(Inside(NonStatusHeaders(text), text));
    return 0;
}
