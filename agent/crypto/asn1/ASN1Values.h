// Small ASN.1 values of the crypto library that signatures, certificates and revocation lists
// need: owners and makers of INTEGER, OCTET STRING and time values, and X.509 attributes (the
// signed attributes of a PKCS#7 signer). Reading a time value is ReadASN1_TIME (ASN1Time.h).
//
// Every maker throws its own failure class (CryptoFailures.h) right after the library call fails;
// an object made before a later step failed is released by its owner.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

void DisposeASN1Integer(ASN1_INTEGER* value) noexcept;
void DisposeASN1OctetString(ASN1_OCTET_STRING* value) noexcept;
void DisposeASN1UTCTime(ASN1_TIME* value) noexcept;
void DisposeX509Attribute(X509_ATTRIBUTE* value) noexcept;

class AutoASN1Integer : public CryptoOwner<ASN1_INTEGER, DisposeASN1Integer> {
public:
    using CryptoOwner::CryptoOwner;
};
class AutoASN1OctetString : public CryptoOwner<ASN1_OCTET_STRING, DisposeASN1OctetString> {
public:
    using CryptoOwner::CryptoOwner;
};
// A UTCTime or GeneralizedTime, as the library made it.
class AutoASN1UTCTime : public CryptoOwner<ASN1_TIME, DisposeASN1UTCTime> {
public:
    using CryptoOwner::CryptoOwner;
};
class AutoX509Attribute : public CryptoOwner<X509_ATTRIBUTE, DisposeX509Attribute> {
public:
    using CryptoOwner::CryptoOwner;
};

// INTEGER.
AutoASN1Integer NewASN1Integer();
AutoASN1Integer NewASN1Integer(long value);
long AsLong(ASN1_INTEGER* value);
void Set(ASN1_INTEGER* integer, long value);

// OCTET STRING.
AutoASN1OctetString NewASN1OctetString();
AutoASN1OctetString NewASN1OctetString(ConstData bytes);
AutoASN1OctetString DuplicateASN1OctetString(ASN1_OCTET_STRING* value);
// A view of the string's bytes: valid while the string lives unchanged.
ConstData AsConstData(ASN1_STRING* value);
void SetOctetString(ASN1_OCTET_STRING* string, ConstData bytes);

// Times. The library writes UTCTime for the years 1950 to 2049 and GeneralizedTime otherwise.
// The current time moved by `seconds`.
AutoASN1UTCTime NewASN1UTCTime(long seconds);
// The moment `time` denotes (whole seconds).
AutoASN1UTCTime NewASN1UTCTime(const TimeObject& time);
AutoASN1UTCTime NewASN1UTCTimeNow();

// Attributes. A value handed to a maker belongs to the attribute once it is made; when making
// fails it stays with the caller (or with the owner it came in).
AutoX509Attribute NewX509Attribute();
AutoX509Attribute NewX509Attribute(int nid, int asn1Type, void* value);
AutoX509Attribute NewBooleanX509Attribute(int nid, bool value);
AutoX509Attribute NewX509Attribute(int nid, AutoASN1UTCTime time);
AutoX509Attribute NewX509Attribute(int nid, AutoASN1OctetString bytes);
AutoX509Attribute NewOctetStringX509Attribute(int nid, ConstData bytes);
// The PKCS#9 contentType attribute naming the content type's object.
AutoX509Attribute ContentTypeAttribute(int nid);
AutoX509Attribute SigningTimeAttribute(AutoASN1UTCTime time);
// The PKCS#9 messageDigest attribute holding the digest's bytes.
AutoX509Attribute MessageDigestAttribute(OpenSSLHashValue digest);
AutoX509Attribute DuplicateX509Attribute(X509_ATTRIBUTE* attribute);
