// The PEM text conversions.
#include "agent/crypto/utility/PEMStrings.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/text/streams/StringReceiver.h"

namespace {

// A BIO whose writes land in `text`.
class StringBIO {
public:
    StringBIO() : receiver_(text_), bio_(NewWritingBIO(receiver_)) { receiver_.Start(); }
    BIO* Get() const { return bio_.Get(); }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
    StringReceiver receiver_;
    AutoBIO bio_;
};

} // namespace

std::string PEMWriteX509String(X509* certificate) {
    CheckOpenSSLInitialized();
    StringBIO out;
    PEMWriteX509(out.Get(), certificate);
    return out.Take();
}

AutoX509 PEMReadX509String(ConstData text) {
    CheckOpenSSLInitialized();
    AutoBIO in = NewBIO(text);
    return PEMReadX509(in.Get());
}

std::string WritePrivateKeyString(EVP_PKEY* key) {
    StringBIO out;
    WritePrivateKey(out.Get(), key, nullptr, U8(""));
    return out.Take();
}

AutoEVP_PKEY ReadPrivateKeyString(ConstData text) {
    AutoBIO in = NewBIO(text);
    return ReadPrivateKey(in.Get(), U8(""));
}
