// The DER bytes of the few structures the enveloped-data writer writes around its streamed
// content: an object identifier, an INTEGER, an algorithm identifier, and a SET OF recipient
// infos written in the order given (DER would sort them; the envelope keeps the recipients'
// order). Each asks the library for the length first, allocates exactly that many bytes and
// encodes into them; a length below 1 throws ASN1Encode_Failed.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/net/SizedAutoArray.h"

SizedAutoArray<unsigned char> ASN1Encode(const ASN1_OBJECT* object);
SizedAutoArray<unsigned char> ASN1Encode(const ASN1_INTEGER* integer);
SizedAutoArray<unsigned char> ASN1Encode(const X509_ALGOR* algorithm);
// Tag 17 (SET), universal class, elements unsorted.
SizedAutoArray<unsigned char> ASN1EncodeSet(OPENSSL_STACK* recipientInfos);
