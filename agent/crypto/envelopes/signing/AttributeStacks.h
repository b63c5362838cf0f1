// Stacks of X.509 attributes, the signed attributes of a PKCS#7 signer info: the owner, the makers
// of the two standard stacks, and their encoding as the SET OF Attribute over which a signer
// info's signature is computed (universal SET tag 0x31, elements in DER order). Every failing
// library call throws the class named after the operation.
#pragma once

#include "agent/crypto/asn1/ASN1Values.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

class CreateX509AttributeStackFailed : public OpenSSLError {};
class X509_ATTRIBUTE_push_Failed : public OpenSSLError {};
class X509AttributeStackWrittenSizeBoundFailed : public OpenSSLError {};
class WriteX509AttributeStackFailed : public OpenSSLError {};

// Frees every attribute, then the stack; nothing for null.
void DisposeX509AttributeStack(OPENSSL_STACK* stack) noexcept;

class AutoX509AttributeStack : public CryptoOwner<OPENSSL_STACK, DisposeX509AttributeStack> {
public:
    using CryptoOwner::CryptoOwner;
};

AutoX509AttributeStack CreateX509AttributeStack();
// Appends the attribute, which the stack takes over.
void AddAttribute(AutoX509AttributeStack& stack, AutoX509Attribute attribute);
// Appends a copy of every attribute of `from`, in its order; nothing for null.
void AddAttributes(AutoX509AttributeStack& stack, OPENSSL_STACK* from);
AutoX509AttributeStack DuplicateX509AttributeStack(OPENSSL_STACK* stack);

// Content type, signing time, message digest, in this order.
AutoX509AttributeStack
MakeSignatureAttributeStack(const OpenSSLHashValue& digest, int contentTypeNID,
                            AutoASN1UTCTime signingTime = NewASN1UTCTimeNow());
// Signing time, then message digest.
AutoX509AttributeStack
MakeCountersignatureAttributeStack(const OpenSSLHashValue& digest,
                                   AutoASN1UTCTime signingTime = NewASN1UTCTimeNow());

// The length of the stack's signed-attributes encoding.
unsigned long X509AttributeStackWrittenSizeBound(OPENSSL_STACK* stack);
// Writes that encoding at the buffer's cursor and advances it; the room must hold the bound.
void WriteX509AttributeStack(Buffer& out, OPENSSL_STACK* stack);
