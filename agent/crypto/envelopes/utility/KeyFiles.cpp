// Private key files.
#include "agent/crypto/envelopes/utility/KeyFiles.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/text/streams/StringReceiver.h"

#include <string>

AutoEVP_PKEY ReadEVP_PKEY(const FileLocation& file, const UStringRef<UTF8>& passPhrase) {
    CheckOpenSSLInitialized();
    AutoBIO in = NewFileReadBIO(file);
    return ReadPrivateKey(in.Get(), passPhrase);
}

void WritePrivateKey(EVP_PKEY* key, const FileLocation& file, const UStringRef<UTF8>& passPhrase) {
    CheckOpenSSLInitialized();
    FileWriteBIO out(file);
    WritePrivateKey(out.Get(), key, Crypto().EVP_aes_256_cbc(), passPhrase);
    out.Commit();
}

namespace OpenSSLUtility {

bool IsValidPrivateKeyPassword(const FileLocation& file, const UStringRef<UTF8>& passPhrase) {
    return ReadEVP_PKEY(file, passPhrase).Get() != nullptr;
}

bool TryIsValidPrivateKeyPassword(const FileLocation& file,
                                  const UStringRef<UTF8>& passPhrase) noexcept {
    try {
        return IsValidPrivateKeyPassword(file, passPhrase);
    } catch (...) {
        return false;
    }
}

void ChangePrivateKeyPassword(const FileLocation& file, const UStringRef<UTF8>& oldPassPhrase,
                              const UStringRef<UTF8>& newPassPhrase) {
    const AutoEVP_PKEY key = ReadEVP_PKEY(file, oldPassPhrase);
    std::string pem;
    {
        StringReceiver receiver(pem);
        receiver.Start();
        AutoBIO out = NewWritingBIO(receiver);
        WritePrivateKey(out.Get(), key.Get(), Crypto().EVP_aes_256_cbc(), newPassPhrase);
        FlushBIO(out.Get());
    }
    UnixPlatform::FileReplacement replacement(file);
    UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData(pem.data(), pem.size());
    replacement.Commit();
}

} // namespace OpenSSLUtility
