// The product's signed attributes of a PKCS#7 signer: the intended site, which binds a signature
// to the site it was made for, and the action authorisation, a BOOLEAN that signature policies
// require not to be false.
#pragma once

#include "agent/crypto/asn1/ASN1Values.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

class GetZELIntendedSiteFailed : public DebuggableException {};
class IntendedSiteNotPresent : public DebuggableException {};
class IntendedSiteDoesNotMatch : public DebuggableException {};
class GetZELActionAuthorizationFailed : public DebuggableException {};
class ActionAuthorizationDenied : public DebuggableException {};

// An OCTET STRING attribute holding the site name's UTF-8 bytes, without terminator.
AutoX509Attribute MakeIntendedSiteAttribute(UStringRef<UTF8> site);
// Returns when the signer may be accepted for `site`: its intended site has exactly the site's
// bytes, or it has none (no attribute, one that is not an OCTET STRING, or one without value) and
// none is `required`. Throws GetZELIntendedSiteFailed for a null signer, IntendedSiteNotPresent,
// IntendedSiteDoesNotMatch.
void CheckIntendedSite(PKCS7_SIGNER_INFO* signer, UStringRef<UTF8> site, bool required);
// The same, after registering the cross-thread copiers of its failures.
void CheckZELIntendedSite(PKCS7_SIGNER_INFO* signer, UStringRef<UTF8> site, bool required);

AutoX509Attribute MakeZELActionAuthorizationAttribute(bool value);
// The attribute's BOOLEAN, or `defaultValue` when it is absent or of another type. Throws
// GetZELActionAuthorizationFailed for a null signer.
bool GetZELActionAuthorization(PKCS7_SIGNER_INFO* signer, bool defaultValue);
// Throws ActionAuthorizationDenied when the authorisation is false; a missing attribute denies
// only when it is `required`, a present one decides by its value either way.
void CheckZELActionAuthorization(PKCS7_SIGNER_INFO* signer, bool required);
