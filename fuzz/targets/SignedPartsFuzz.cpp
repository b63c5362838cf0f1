// Fuzz target: arbitrary bytes as a signed document through the separating reader,
// MultipartSignedSplitter with the signature ignorer, fed whole and in pieces of 1 to 16 bytes
// (the first byte chooses). The only failures are NotASignedMessage, InvalidMIMEData and
// DataOverflow; both feeds give the same signed part, and every signature part is handed over as
// often.
#include "foundation/formats/mime/MultipartSigned.h"
#include "fuzz/targets/SignedMessageReadersFuzz.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The signed part to a text, and a count of the signature parts.
class CountingReceiver : public MultipartSignedReceiver {
public:
    LineReceiver& StartSignedPart(HashAlgorithmSet) override {
        ++signedParts;
        return content;
    }
    LineReceiver& StartSignaturePart() override {
        ++signatureParts;
        return IgnoreLineReceiver::Instance();
    }
    Fuzz::SignedPartText content;
    int signedParts = 0;
    int signatureParts = 0;
};

std::string Outcome(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    CountingReceiver parts;
    Fuzz::SignedPartText ignored;
    MultipartSignedSignatureIgnorer ignorer;
    MultipartSignedSplitter splitter;
    std::string failure;
    try {
        Fuzz::FeedDocument(splitter(parts), data, size, piece);
        // The ignorer sees exactly the signed part.
        MultipartSignedSplitter again;
        Fuzz::FeedDocument(again(ignorer(ignored)), data, size, piece);
        Fuzz::Require(ignored.text == parts.content.text);
    } catch (const NotASignedMessage&) {
        failure = "NotASignedMessage";
    } catch (const InvalidMIMEData&) {
        failure = "InvalidMIMEData";
    } catch (const DataOverflow&) {
        failure = "DataOverflow";
    }
    Fuzz::Require(parts.signedParts <= 1);
    return parts.content.text + " " + failure + " " + std::to_string(parts.signatureParts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t piece = size ? data[0] % 16 + 1 : 1;
    Fuzz::Require(Outcome(data, size, 0) == Outcome(data, size, piece));
    return 0;
}
