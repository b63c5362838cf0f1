// PEM texts of certificates, certificate stacks, public keys and private keys held in memory: each
// is written through a writing BIO into a string, or read through a read-only memory BIO over the
// caller's bytes. Private keys are written as unencrypted PKCS#8 and read with an empty pass
// phrase.
#pragma once

#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/cryptoseam/AutoX509.h"

#include <string>

// The one LF written after each certificate of a PEM stack.
inline constexpr char c_certsSeparator = '\n';
inline constexpr const char* utf8_c_certsSeparator = "\n";

// Throw OpenSSLNotInitialized before the crypto set-up, then the failure of the write or read
// (PEMWriteX509Failed, PEMReadX509Failed).
std::string PEMWriteX509String(X509* certificate);
AutoX509 PEMReadX509String(ConstData text);
// WritePrivateKeyFailed; ReadPrivateKeyFailed (a key that needs a pass phrase among them).
std::string WritePrivateKeyString(EVP_PKEY* key);
AutoEVP_PKEY ReadPrivateKeyString(ConstData text);

// Throw OpenSSLNotInitialized before the crypto set-up; PEMWritePublicKeyFailed,
// PEMReadPublicKeyFailed, PEMWriteX509Failed.
std::string PEMWritePublicKeyString(EVP_PKEY* key);
AutoEVP_PKEY PEMReadPublicKeyString(ConstData text);
// The certificate's text form followed by its PEM block.
std::string PEMWriteX509WithTextString(X509* certificate);
// Every certificate of the text, in order.
AutoX509Stack PEMReadMultipleX509FromString(ConstData text);

// Writes a certificate of a stack to a BIO.
using X509Writer = void (*)(BIO* bio, X509* certificate);
// Writes the certificates at indexes first up to, not including, last, each followed by one LF.
// A negative first counts as 0; a negative last means the stack's count, a larger one is capped
// at it.
void PEMWriteX509Stack(BIO* bio, stack_st_X509* stack, X509Writer writer, int first, int last);
std::string PEMWriteX509StackString(stack_st_X509* stack, X509Writer writer, int first, int last);
// The same with PEMWriteX509, and with PEMWriteX509WithText.
std::string PEMWriteX509StackString(stack_st_X509* stack, int first, int last);
std::string PEMWriteX509WithTextString(stack_st_X509* stack, int first, int last);
