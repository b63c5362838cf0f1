// Fuzz target: arbitrary bytes as the signed document of a fast query, read by the query maker
// under the fast-query signature policy without masthead keys. Reading fails with an error of
// the document's format or of its signature (a DebuggableException), never otherwise.
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/eval/fastquery/FastQuestionMaker.h"
#include "agent/eval/fastquery/FastQuestionSignaturePolicy.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialised = [] {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        return true;
    }();
    (void)initialised;
    FastQuestionSignaturePolicy policy;
    FastQuery query;
    query.id = 7;
    try {
        ReadFastQuestionBytes(ConstData(data, data + size), policy, query);
        // Without keys no signer is authorised.
        Fuzz::Require(false);
    } catch (const DebuggableException&) {
    }
    return 0;
}
