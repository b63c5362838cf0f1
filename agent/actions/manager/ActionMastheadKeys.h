// ActionMastheadKeys: the authorised signers of the action masthead, the keys that every action
// file's signature is checked against. Reading and verifying the masthead (its signature chained
// up to the built-in roots) costs more than the rest of an action file's check, and an action
// that stays relevant is checked again at every run, so the keys of the last verification are
// handed out again while everything that verification read is as it was:
//   - the masthead file's bytes: the file is read whole at every request and compared byte for
//     byte with the bytes verified (its name, times and size do not count: bytes do);
//   - the digest algorithms allowed for signatures, which decide which signers verify and
//     whether the older built-in root is trusted;
//   - the revocation store, through its change count: a chain that a new list would revoke, or
//     that a replaced list no longer revokes, is decided afresh.
// Nothing else enters the verification: the built-in roots and the crypto library's mode are
// fixed for the life of the process, and certificate times are ignored. So kept keys are the keys
// a fresh verification would give; only a verification that succeeded is kept, so a masthead that
// fails fails again at every request, with its own error.
#pragma once

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class ActionMastheadKeys {
public:
    // The process's keys.
    static ActionMastheadKeys& The();

    // The authorised signers of `masthead` as the file reads now, verified against the built-in
    // roots under the action and enterprise masthead kinds. Throws what reading the file and
    // verifying it throw (a file error, the crypto layer's error).
    std::shared_ptr<const SignatureSet> Of(const FileLocation& masthead);

    // How many times a masthead was verified in full.
    std::uint64_t Verifications() const;

private:
    mutable std::mutex lock_;
    std::string bytes_;
    HashAlgorithms algorithms_;
    std::uint64_t revocationChanges_ = 0;
    std::shared_ptr<const SignatureSet> keys_;
    std::uint64_t verifications_ = 0;
};
