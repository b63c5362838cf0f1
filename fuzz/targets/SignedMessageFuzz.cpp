// Fuzz target: arbitrary bytes as a signed document through the verifying reader,
// SignedMessageMaker, fed whole and in pieces of 1 to 16 bytes (the first byte chooses). The only
// failures are those of a malformed or unsigned document and of signatures that do not verify;
// both feeds give the same signed content, the same signatures and the same verified signers.
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/signed/SignedMessage.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "fuzz/targets/SignedMessageReadersFuzz.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Outcome(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    Fuzz::SignedPartText content;
    SignatureSet signatures;
    SignedMessageMaker reader;
    std::string failure;
    try {
        Fuzz::FeedDocument(reader(content, signatures), data, size, piece);
    } catch (const NotASignedMessage&) {
        failure = "NotASignedMessage";
    } catch (const InvalidMIMEData&) {
        failure = "InvalidMIMEData";
    } catch (const DataOverflow&) {
        failure = "DataOverflow";
    } catch (const OpenSSLError& error) {
        // A signature that does not match the content, or whose links do not: by class only,
        // the library's queued reasons aside.
        failure = DemangledTypeName(typeid(error));
    }
    Crypto().ERR_clear_error();
    return content.text + " " + failure + " " + std::to_string(signatures.VerifiedSignerCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
    const std::size_t piece = size ? data[0] % 16 + 1 : 1;
    Fuzz::Require(Outcome(data, size, 0) == Outcome(data, size, piece));
    return 0;
}
