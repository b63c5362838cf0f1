// Hashing, certificates and random numbers for inspectors, through the crypto library.
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"

#include "foundation/formats/hashing/HashAlgorithmErrors.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/ReadWholeFile.h"

#include <algorithm>
#include <vector>

// Maps the type to its digest and binds a receiver to it (failures there pass through as they
// are), then runs the digest: Start, `feed(receiver)`, ReceiveEnd and the hexadecimal value. A
// failure from Start on is reported as InvalidHashFipsAlgorithm when the type is MD5 and the
// library runs in FIPS mode, and passes through unchanged otherwise.
template <class Feed>
std::string OpenSSLCryptoInspectorContext::Hash(HashAlgorithm::Type type, Feed feed) const {
    OpenSSLHashReceiver receiver;
    receiver(HashAlgorithmDigest(type));
    try {
        receiver.Start();
        feed(receiver);
        receiver.ReceiveEnd();
        return receiver.Value().AsHexString();
    } catch (...) {
        if (type == HashAlgorithm::md5 && Crypto().FIPSMode() != 0)
            throw InvalidHashFipsAlgorithm();
        throw;
    }
}

void OpenSSLCryptoInspectorContext::CheckInterruption() const {
    if (interrupter_ && !interrupter_->TooSoon()) interrupter_->ThrowInterruptingEvent();
}

std::string OpenSSLCryptoInspectorContext::HashFile(const FileLocation& location,
                                                    HashAlgorithm::Type type) const {
    const FileReadingPath path(location, false);
    return Hash(type, [&](OpenSSLHashReceiver& receiver) {
        // Read in large blocks, hashed piece by piece between the checks.
        std::vector<std::uint8_t> block(readSize);
        ReadWholeFile(Data(block.data(), block.size()), path,
                      [&](ConstData chunk) { HashInPieces(receiver, chunk); });
    });
}

std::string OpenSSLCryptoInspectorContext::HashConstData(const ConstData& bytes,
                                                         HashAlgorithm::Type type) const {
    return Hash(type, [&](OpenSSLHashReceiver& receiver) { HashInPieces(receiver, bytes); });
}

void OpenSSLCryptoInspectorContext::HashInPieces(OpenSSLHashReceiver& receiver,
                                                 const ConstData& bytes) const {
    for (ConstData rest = bytes; !rest.IsEmpty();) {
        const std::uint32_t size = std::min(rest.Size(), pieceSize);
        receiver.Receive(ConstData(rest.Start(), rest.Start() + size));
        rest = ConstData(rest.Start() + size, rest.End());
        CheckInterruption();
    }
}

InspectorCertificateData
OpenSSLCryptoInspectorContext::CertificateData(const FileLocation& location) const {
    const AutoX509 certificate = ReadX509File(location);
    return InspectorCertificateData(certificate.Get());
}

std::uint64_t OpenSSLCryptoInspectorContext::InspectorSecureRandom64() const {
    return SecureRandom64();
}

std::uint64_t OpenSSLCryptoInspectorContext::InspectorSecureRandom64(std::uint64_t max) const {
    return SecureRandom64(max);
}
