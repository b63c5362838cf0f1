// The DER lists that certificates and revocation lists are kept in: one [1] IMPLICIT SET OF the
// elements (context-specific, first byte 0xA1), the element encodings in DER SET order. The
// element coders are the library's (i2d_X509, d2i_X509_CRL ...).
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

// The number of elements of a library stack; 0 for null.
int CryptoStackCount(OPENSSL_STACK* stack);
// The length of the list; 0 when an element cannot be encoded.
unsigned long TaggedSetSize(OPENSSL_STACK* stack, i2d_of_void* encode);
// Writes the list at the buffer's cursor and advances it; throws DataOverflow, writing nothing,
// without room for it. Returns the length written, 0 when an element cannot be encoded.
unsigned long WriteTaggedSet(Buffer& out, OPENSSL_STACK* stack, i2d_of_void* encode);
// Decodes one list from the start of the bytes and appends its elements to `stack`, which takes
// them. False, with nothing appended, when the bytes hold no such list.
bool AppendTaggedSet(const ConstBuffer& in, OPENSSL_STACK* stack, d2i_of_void* decode,
                     void (*release)(void*));
