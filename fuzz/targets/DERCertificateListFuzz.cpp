// Fuzz target: arbitrary bytes as a DER certificate list ([1] IMPLICIT SET OF Certificate). The
// list is read whole or refused with ReadX509StackFailed, appending nothing; what is read writes
// back to a list that reads back the same.
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string Written(stack_st_X509* stack) {
    std::string bytes(X509StackWrittenSizeBound(stack), '\0');
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    WriteX509Stack(out, stack);
    bytes.resize(
        static_cast<std::size_t>(out.Cursor() - reinterpret_cast<std::uint8_t*>(bytes.data())));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AutoX509Stack stack = CreateX509Stack();
    try {
        ReadX509Stack(ConstBuffer(ConstData(data, size)), stack.Get());
    } catch (const ReadX509StackFailed&) {
        Require(X509StackCount(stack.Get()) == 0);
        Crypto().ERR_clear_error();
        return 0;
    }
    const std::string written = Written(stack.Get());
    Require(!written.empty() && static_cast<unsigned char>(written[0]) == 0xA1);
    AutoX509Stack again = CreateX509Stack();
    ReadX509Stack(ConstBuffer(ConstData(written.data(), written.size())), again.Get());
    Require(X509StackCount(again.Get()) == X509StackCount(stack.Get()));
    for (int i = 0; i < X509StackCount(stack.Get()); ++i) {
        X509* certificate = X509StackAt(again.Get(), i);
        bool found = false;
        for (int j = 0; !found && j < X509StackCount(stack.Get()); ++j)
            found = Crypto().X509_cmp(certificate, X509StackAt(stack.Get(), j)) == 0;
        Require(found);
    }
    Require(Written(again.Get()) == written);
    Crypto().ERR_clear_error();
    return 0;
}
