// The system's private object identifiers, under the arc 1.3.6.1.4.1.30517. The crypto library
// knows none of them: each enters the library's object tables the first time its NID is asked
// for, and is looked up by that NID afterwards like any standard object.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

// OBJ_add_object refused the object.
class AddObjectToOpenSSLTablesFailed : public DebuggableException {};

// The NID under which the loaded library knows `object`: added with OBJ_add_object the first
// time a record is given (the library keeps its own copy), remembered by the record's address
// afterwards. A refused object is not remembered, so the next call tries again.
int AddObjectToOpenSSLTables(ASN1_OBJECT& object);

// The identifiers. Each call returns the same NID; the first registers the identifier (a role
// identifier registers ZELRoleNID first).
int RightTarnelNID();                  // 1.3.6.1.4.1.30517
int ZELIndirectRevocationNID();        // .4
int ZELActionAuthorizationNID();       // .5
int ZELRoleNID();                      // .6
int ZELRoleCustomSiteOwnerNID();       // .6.1
int ZELRoleCustomSiteUserNID();        // .6.2
int TarnelSupportingCertificatesNID(); // .7
int ZELIntendedSiteNID();              // .9
int ZELClientCertificateVersionNID();  // .13
