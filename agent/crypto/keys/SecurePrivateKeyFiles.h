// Private keys kept in files readable and writable by their owner only: written as unencrypted
// PKCS#8 PEM through a new file beside the target, created exclusively with mode 0600 and moved
// over the target, so the target is replaced only by the final move.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/filelocation/FileLocation.h"

// Replaces `file` by the bytes the same way, flushed to disk before the move: the file's other
// owner-only contents (a key beside its certificate) go through here too.
void WriteOwnerOnlyFile(ConstData bytes, const FileLocation& file);
// The bool is not used on this platform.
void WriteSecurePrivateKey(EVP_PKEY* key, const FileLocation& file, bool);
// Throws the file layer's errors (a missing file) or ReadPrivateKeyFailed (no key in the file).
AutoEVP_PKEY ReadSecurePrivateKey(const FileLocation& file, bool);
