// The set coders of the library's old interface, which newer libraries dropped: a SET OF (or
// SEQUENCE OF) encoded element by element with a caller's coder. The binding hands these out as
// d2i_ASN1_SET and i2d_ASN1_SET; they call the bound library for the stack and the DER headers.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

// The tag and class of a plain SET OF, and the choice between a sorted SET and a SEQUENCE.
inline constexpr int cryptoASN1TagSet = 17;
inline constexpr int cryptoASN1ClassUniversal = 0;
inline constexpr int cryptoASN1IsSequence = 0;
inline constexpr int cryptoASN1IsSet = 1;

// Reads one DER element with the tag `tag` of class `tagClass` whose content is a run of elements
// read with `d2i`, within `length` bytes at *in. Returns the stack of the elements (also stored
// in *stack when `stack` is given; an existing stack there is emptied with `release` and
// reused) and advances *in past the element. Returns null, with the library's error queue
// telling why, for a wrong tag, a length beyond the input, an element `d2i` refuses or bytes
// left over; *in is unchanged then and the elements read so far are released.
OPENSSL_STACK* StandIn_d2i_ASN1_SET(OPENSSL_STACK** stack, const unsigned char** in, long length,
                                    d2i_of_void* d2i, void (*release)(void*), int tag,
                                    int tagClass);

// Writes the elements of `stack` with `i2d` inside one constructed element of the tag `tag` and
// class `tagClass`; with `isSet` the element encodings are written in ascending byte order, as DER
// requires of a SET OF. Returns the total length; with `out` null nothing is written, otherwise
// the bytes go to *out (which must have room) and *out is advanced. 0 for a null stack, -1 when an
// element cannot be encoded or *out is null.
int StandIn_i2d_ASN1_SET(OPENSSL_STACK* stack, unsigned char** out, i2d_of_void* i2d, int tag,
                         int tagClass, int isSet);
