// The system's name comparison and issuer check, which replace two steps of the crypto library's
// chain verification:
//
//   - ZEL_x509_object_cmp, the comparison by which a store finds a certificate's issuer among its
//     objects (install it on the store's object stack), built on ZEL_x509_name_cmp;
//   - ZEL_check_issued, the check whether a candidate issued a certificate (install it as the
//     store's or context's issuer check).
//
// Names are compared from their last entry towards their first. Entries whose PrintableString
// value begins with "CustomActions:" or "CustomRetrievedProperties:" (or is a beginning of one of
// them, the empty value included) are skipped where the walk meets them; PrintableString values
// compare without regard to ASCII letter case and to runs of blanks that both values have at the
// same point; e-mail addresses in IA5String without regard to case; other values byte for byte.
// The two subjects of each pair of the built-in table count as one. None of these ever throws.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"

class EquivalentSubjectHolder;

// Store objects: by type, then certificates by ZEL_x509_name_cmp of their subjects and revocation
// lists by the library's comparison; other objects are equal.
int ZEL_x509_object_cmp(const X509_OBJECT* const* a, const X509_OBJECT* const* b);
// 0 when the names are the same or equivalent under the process's table; else the sign orders
// them.
int ZEL_x509_name_cmp(const X509_NAME* a, const X509_NAME* b);
// The same under the given table.
int ZEL_x509_name_cmp(const X509_NAME* a, const X509_NAME* b,
                      const EquivalentSubjectHolder& equivalents);
// The comparison without the table.
int ZEL_x509_name_cmp_internal(const X509_NAME* a, const X509_NAME* b);
// 1 when `issuer` issued `x` (names compared by ZEL_x509_name_cmp, an authority key identifier
// naming an equivalent issuer accepted); else 0, or with the context's flag 1 the verification
// callback's answer after the context's error and current certificate are set. `x` and `issuer`
// are never changed.
int ZEL_check_issued(X509_STORE_CTX* context, X509* x, X509* issuer);
