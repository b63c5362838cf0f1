// Pass-phrase-protected private key files: read, written enciphered with AES-256-CBC, tested
// against a pass phrase and re-protected under a new one.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

// The key of the file, opened with the pass phrase. Throws the file BIO's failure and
// ReadPrivateKeyFailed (a wrong pass phrase among them).
AutoEVP_PKEY ReadEVP_PKEY(const FileLocation& file, const UStringRef<UTF8>& passPhrase);
// Writes the key as PKCS#8 PEM enciphered under the pass phrase. Throws WritePrivateKeyFailed.
void WritePrivateKey(EVP_PKEY* key, const FileLocation& file, const UStringRef<UTF8>& passPhrase);

namespace OpenSSLUtility {

// True when the file's key opens with the pass phrase; a failure to read it passes through.
bool IsValidPrivateKeyPassword(const FileLocation& file, const UStringRef<UTF8>& passPhrase);
// The same, answering false for any failure.
bool TryIsValidPrivateKeyPassword(const FileLocation& file,
                                  const UStringRef<UTF8>& passPhrase) noexcept;
// Re-protects the key file under `newPassPhrase`. The key is written to a temporary file beside
// the key file, forced to disk and renamed over it, so that a reader finds either the old or the
// new key, whole. A wrong old pass phrase, or any failure before the rename, changes nothing.
void ChangePrivateKeyPassword(const FileLocation& file, const UStringRef<UTF8>& oldPassPhrase,
                              const UStringRef<UTF8>& newPassPhrase);

} // namespace OpenSSLUtility
