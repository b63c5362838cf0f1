// ReadASN1_TIME: the moment that an ASN.1 UTCTime or GeneralizedTime of a certificate denotes.
// Only the whole-second forms that end in Z are read: "YYMMDDHHMMSSZ" (13 bytes; years 50 to 99
// are 1950 to 1999, 00 to 49 are 2000 to 2049) and "YYYYMMDDHHMMSSZ" (15 bytes). The length
// alone decides the form; the ASN.1 type is not consulted.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

// The time in UTC. Throws InvalidASN1_TIME for null, for another length, for a last byte other
// than Z, for a non-digit before it (so fractions and zone offsets are refused) and for a month,
// day, hour, minute or second out of range.
TimeObject ReadASN1_TIME(const ASN1_TIME* time);
// The same over the value's bytes.
TimeObject ReadASN1_TIME(ConstData text);
