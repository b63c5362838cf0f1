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

std::string PEMWritePublicKeyString(EVP_PKEY* key) {
    CheckOpenSSLInitialized();
    StringBIO out;
    PEMWritePublicKey(out.Get(), key);
    return out.Take();
}

AutoEVP_PKEY PEMReadPublicKeyString(ConstData text) {
    CheckOpenSSLInitialized();
    AutoBIO in = NewBIO(text);
    return PEMReadPublicKey(in.Get());
}

std::string PEMWriteX509WithTextString(X509* certificate) {
    CheckOpenSSLInitialized();
    StringBIO out;
    PEMWriteX509WithText(out.Get(), certificate);
    return out.Take();
}

AutoX509Stack PEMReadMultipleX509FromString(ConstData text) {
    CheckOpenSSLInitialized();
    AutoBIO in = NewBIO(text);
    return PEMReadOneOrMoreX509(in.Get());
}

void PEMWriteX509Stack(BIO* bio, stack_st_X509* stack, X509Writer writer, int first, int last) {
    const int count = X509StackCount(stack);
    if (first < 0) first = 0;
    if (last < 0 || last > count) last = count;
    for (int index = first; index < last; ++index) {
        writer(bio, X509StackAt(stack, index));
        bio << ConstData(&c_certsSeparator, 1);
    }
}

std::string PEMWriteX509StackString(stack_st_X509* stack, X509Writer writer, int first, int last) {
    CheckOpenSSLInitialized();
    StringBIO out;
    PEMWriteX509Stack(out.Get(), stack, writer, first, last);
    return out.Take();
}

std::string PEMWriteX509StackString(stack_st_X509* stack, int first, int last) {
    return PEMWriteX509StackString(stack, &PEMWriteX509, first, last);
}

std::string PEMWriteX509WithTextString(stack_st_X509* stack, int first, int last) {
    return PEMWriteX509StackString(stack, &PEMWriteX509WithText, first, last);
}
