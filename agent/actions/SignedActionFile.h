// ReadActionFile: reads a signed action file (a multipart/signed document) and accepts it only
// when one of its signers is authorised by the policy.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/io/filelocation/FileLocation.h"

class SignatureAcceptancePolicy;
class SignatureSet;

// Reads the whole file, its content ignored, with `certificates` (may be null) offered to every
// signature as contextual certificates; the revocation lists that its signatures carry reach the
// revocation store before its signers are judged. Then throws the set's authorisation error
// unless a signer is authorised. Errors of reading, parsing and verification propagate;
// `signatures` holds the file's signatures afterwards.
void ReadActionFile(const FileLocation& file, const SignatureAcceptancePolicy& policy,
                    SignatureSet& signatures, stack_st_X509* certificates);
