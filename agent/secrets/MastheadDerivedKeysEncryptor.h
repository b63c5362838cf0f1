// secrets::MastheadDerivedKeysEncryptor: encrypts short texts under a key that every agent of a
// deployment derives alike from its signed action-site masthead, where SystemDerivedKeyEncryptor
// binds the key to one computer. The key base is the public key of the masthead signer whose
// owner certificate the registrar "ActionSite Registrar:Secure License" issued, the salt the
// masthead's registration URL and the IV base its gather URL, each as Base64. An encrypted text
// is "+ZEL+" followed by SystemDerivedKeyEncryptor's text form under that key.
//
// Every input is public masthead data: such a text only keeps a password from casual sight.
#pragma once

#include "agent/secrets/SystemDerivedKeyEncryptor.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <mutex>
#include <string>

// The masthead has no authorised signer whose owner the secure-license registrar issued.
class NoOwnerCertificatePublicKey : public DebuggableException {};
// A text to decrypt does not begin with "+ZEL+".
class NotEncryptedWithMastheadDerivedKeys : public DebuggableException {};

namespace secrets {

// The issuer common name of the owner certificate whose public key is the key base.
inline constexpr char encryptionCertificateIssuer[] = "ActionSite Registrar:Secure License";
// The start of every encrypted text.
inline constexpr char base64EncryptionPrefix[] = "+ZEL+";

class MastheadDerivedKeysEncryptor : public SystemDerivedKeyEncryptor {
public:
    // The process-wide instance, made from the masthead of the first call that succeeds; later
    // calls return it and ignore their masthead.
    static MastheadDerivedKeysEncryptor& The(const std::string& mastheadText);
    // Reads the file on every call (its read error each time it fails), then as above.
    static MastheadDerivedKeysEncryptor& The(const FileLocation& mastheadFile);

    // Reads and verifies the masthead (certificate time errors ignored). Throws the masthead
    // reader's errors and NoOwnerCertificatePublicKey.
    explicit MastheadDerivedKeysEncryptor(const std::string& mastheadText);

    // "+ZEL+" and the encrypted text.
    std::string EncryptUString(const std::string& text) const override;
    // Throws NotEncryptedWithMastheadDerivedKeys without the prefix, then the decryption
    // failures of SystemDerivedKeyEncryptor.
    std::string DecryptUString(const std::string& text) const override;

    static bool IsUStringEncrypted(const std::string& text);
    // The first common name of the certificate's issuer, its bytes as they stand; empty for null
    // or none.
    static std::string IssuerCommonName(X509* certificate);

private:
    // The three inputs, read from the masthead on the first call and taken out of the object.
    std::string GetSalt(const std::string& mastheadText);
    std::string GetKeyBase(const std::string& mastheadText);
    std::string GetIVBase(const std::string& mastheadText);
    void initialize(const std::string& mastheadText);

    std::string salt_;
    std::string keyBase_;
    std::string ivBase_;

    // Serialises the masthead reads.
    static std::mutex m_lock;
};

} // namespace secrets
