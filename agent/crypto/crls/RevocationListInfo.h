// The to-be-signed part of a revocation list (TBSCertList) as a structure of our own: the
// library keeps its X509_CRL_INFO opaque, so the fields are decoded and encoded here with an ASN.1
// template of ours over the library's coders of the field types. Indirect revocations carry one
// of these inside another CRL.
//
//   TBSCertList ::= SEQUENCE {
//       version             INTEGER OPTIONAL,
//       signature           AlgorithmIdentifier,
//       issuer              Name,
//       thisUpdate          Time,
//       nextUpdate          Time OPTIONAL,
//       revokedCertificates SEQUENCE OF RevokedEntry OPTIONAL,
//       crlExtensions       [0] EXPLICIT Extensions OPTIONAL }
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <string>

struct X509_CRL_INFO {
    ASN1_INTEGER* version;
    X509_ALGOR* signature;
    X509_NAME* issuer;
    ASN1_TIME* lastUpdate;
    ASN1_TIME* nextUpdate;
    OPENSSL_STACK* revoked;    // of X509_REVOKED
    OPENSSL_STACK* extensions; // of X509_EXTENSION
};

void DisposeX509_CRL_INFO(X509_CRL_INFO* info) noexcept;

class AutoX509_CRL_INFO : public CryptoOwner<X509_CRL_INFO, DisposeX509_CRL_INFO> {
public:
    using CryptoOwner::CryptoOwner;
};

// An empty TBSCertList with its mandatory fields made. Throws CreateX509_CRL_INFO_Failed.
AutoX509_CRL_INFO CreateX509_CRL_INFO();
// One DER TBSCertList from the start of the bytes; null when they hold none.
AutoX509_CRL_INFO DecodeX509_CRL_INFO(ConstData der);
// The DER of a TBSCertList; empty when it cannot be encoded.
std::string EncodeX509_CRL_INFO(X509_CRL_INFO* info);
// The TBSCertList of a CRL, as signed. Throws GetX509_CRL_INFO_Failed.
AutoX509_CRL_INFO GetX509_CRL_INFO(X509_CRL* crl);

// The coders in the library's d2i/i2d form, for extension methods and set coders.
void* d2i_X509_CRL_INFO_function(void** info, const unsigned char** in, long length);
int i2d_X509_CRL_INFO_function(const void* info, unsigned char** out);
void* X509_CRL_INFO_new_function();
void X509_CRL_INFO_free_function(void* info);
