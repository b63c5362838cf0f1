// OpenSSLCryptoInspectorContext: the crypto inspector context over the crypto library.
//
// Hashing reads a file in blocks of 64 KiB, hashes its input in pieces of 2048 bytes and, after
// each piece, gives the evaluation's interrupter (when there is one) the chance to stop it, so
// that a long hash can be interrupted; a file is never held in memory whole. When hashing with MD5
// fails while the library runs in FIPS mode, where MD5 is not allowed, the failure is reported as
// InvalidHashFipsAlgorithm. A file is read whole as ReadWholeFile reads it: one that the kernel
// generates as it is read is hashed to its end whatever size it states, and a regular file that
// shrinks while it is hashed fails with FileReadingLoopEndOfFileError.
#pragma once

#include "relevance/engine/contexts/CryptoInspectorContext.h"
#include "relevance/engine/contexts/InspectorInterrupterPort.h"

class OpenSSLHashReceiver;

class OpenSSLCryptoInspectorContext : public CryptoInspectorContext {
public:
    // `interrupter` may be null; it is not owned and must outlive the context's calls.
    explicit OpenSSLCryptoInspectorContext(const InspectorInterrupterPort* interrupter = nullptr)
        : interrupter_(interrupter) {}

    // Opens the file first, so that a missing file is reported before anything else (the file
    // layer's error); then InvalidHashAlgorithm for a type outside 0 to 5. After that every
    // failure (digest, reading, the interrupter's exception) passes through unchanged, except
    // that with MD5 in FIPS mode it becomes InvalidHashFipsAlgorithm. The file is closed on
    // every way out.
    std::string HashFile(const FileLocation& location, HashAlgorithm::Type type) const override;
    // As HashFile, over the bytes; empty bytes give the digest of the empty input.
    std::string HashConstData(const ConstData& bytes, HashAlgorithm::Type type) const override;
    // ReadX509File and the snapshot of the certificate; the binding's errors pass through.
    InspectorCertificateData CertificateData(const FileLocation& location) const override;
    // SecureRandom64() and SecureRandom64(max).
    std::uint64_t InspectorSecureRandom64() const override;
    std::uint64_t InspectorSecureRandom64(std::uint64_t max) const override;

    // The size of the pieces that are hashed between two interruption checks.
    static constexpr std::uint32_t pieceSize = 2048;
    // The size of the blocks a file is read in.
    static constexpr std::uint32_t readSize = 64 * 1024;

private:
    template <class Feed>
    std::string Hash(HashAlgorithm::Type type, Feed feed) const;
    void CheckInterruption() const;
    // Hashes the bytes in pieces of pieceSize with an interruption check after each.
    void HashInPieces(OpenSSLHashReceiver& receiver, const ConstData& bytes) const;

    const InspectorInterrupterPort* interrupter_;
};
