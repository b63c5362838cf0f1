// Fuzz target: arbitrary bytes as a Content-Type field value. Reading fails only with
// InvalidMIMEData or DataOverflow; the value fed in pieces of any size reads as the whole value
// does (same type, parameters and failure); parameters never pass their capacity.
#include "foundation/formats/mime/ContentType.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Outcome {
    std::string failure;
    std::uint32_t type = 0;
    std::string boundary;
    std::string typeParameter;
    std::string protocol;
    std::string charset;
    HashAlgorithmSet micalg;
    bool operator==(const Outcome&) const = default;
};

Outcome Read(const std::uint8_t* data, std::size_t size, std::size_t pieceSize) {
    Outcome outcome;
    ContentTypeReceiver receiver;
    StructuredFieldMaker maker(receiver);
    try {
        maker.Start();
        for (std::size_t at = 0; at < size; at += pieceSize)
            maker.Receive(ConstData(data + at, data + std::min(size, at + pieceSize)));
        maker.ReceiveEnd();
    } catch (const InvalidMIMEData&) {
        outcome.failure = "InvalidMIMEData";
        return outcome;
    } catch (const DataOverflow&) {
        outcome.failure = "DataOverflow";
        return outcome;
    }
    outcome.type = receiver.Type().Value();
    outcome.boundary = receiver.Boundary();
    outcome.typeParameter = receiver.TypeParameter();
    outcome.protocol = receiver.Protocol();
    outcome.charset = std::string(receiver.CharacterSet());
    outcome.micalg = receiver.Micalg();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome whole = Read(data, size, std::max<std::size_t>(size, 1));
    Fuzz::Require(whole.boundary.size() <= ContentTypeReceiver::boundaryCapacity);
    Fuzz::Require(whole.charset.size() <= ContentTypeReceiver::charsetCapacity ||
                  whole.charset == "iso-8859-1");
    Fuzz::Require(Read(data, size, 1) == whole);
    Fuzz::Require(Read(data, size, 7) == whole);
    return 0;
}
