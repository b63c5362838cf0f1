// Multi-signer, multi-digest signing and signed texts.
#include "agent/crypto/envelopes/utility/MultiDigestSigning.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"
#include "agent/crypto/envelopes/signing/OpenSSLUtility.h"
#include "agent/crypto/envelopes/signing/SignerInfos.h"
#include "agent/crypto/extensions/SignerAttributes.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/formats/mime/HexEncoder.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/streams/DataTee.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StringReceiver.h"

#include <cctype>

namespace OpenSSLUtility {

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

} // namespace

AttributeStackAndHash CreateAndHashSIAttributeStack(long digest, X509* certificate,
                                                    const OpenSSLHashValue& contentDigest,
                                                    HashAlgorithmSet algorithms,
                                                    const UStringRef<UTF8>& intendedSite) {
    AttributeStackAndHash planned;
    planned.digest = digest;
    planned.certificate = certificate;
    planned.attributes = std::make_shared<AutoX509AttributeStack>(
        MakeSignatureAttributeStack(contentDigest, pkcs7DataNID, NewASN1UTCTimeNow()));
    if (!intendedSite.IsEmpty())
        AddAttribute(*planned.attributes, MakeIntendedSiteAttribute(intendedSite));
    algorithms.Erase(static_cast<std::int32_t>(digest));
    planned.attributeDigests = std::make_shared<HashSet>();
    HashAttributesForMultiSignature(planned.attributes->Get(), *planned.attributeDigests,
                                    algorithms);
    return planned;
}

std::vector<AttributeStackAndHash> BuildSignerInfoList(SignerList signers,
                                                       const HashSet& contentDigests,
                                                       const UStringRef<UTF8>& intendedSite) {
    std::vector<AttributeStackAndHash> planned;
    for (Signer& signer : signers) {
        signer.second &= contentDigests.Algorithms();
        for (const std::int32_t nid : signer.second)
            planned.push_back(
                CreateAndHashSIAttributeStack(nid, signer.first, contentDigests.Get(nid)->Value(),
                                              contentDigests.Algorithms(), intendedSite));
    }
    return planned;
}

void AddSignerInfos(PKCS7* p7, EVP_PKEY* key, const SignerList& signers,
                    const HashSet& contentDigests, const UStringRef<UTF8>& intendedSite) {
    std::vector<AttributeStackAndHash> planned =
        BuildSignerInfoList(signers, contentDigests, intendedSite);
    const long keyType = Crypto().EVP_PKEY_id(key);
    for (AttributeStackAndHash& q : planned) {
        AutoX509AttributeStack attributes = DuplicateX509AttributeStack(q.attributes->Get());
        for (const AttributeStackAndHash& r : planned) {
            if (&r == &q) continue;
            const OpenSSLHashReceiver* digest =
                r.attributeDigests->Get(static_cast<std::int32_t>(q.digest));
            if (digest == nullptr) continue;
            const AutoPKCS7MultipleSignaturesAttribute link =
                NewPKCS7MultipleSignaturesAttribute(digest->Value(), r.digest, keyType);
            AddAttribute(attributes, MakeX509Attribute(link.Get()));
        }
        AddSigner(p7, SignAttributeStack(std::move(attributes), q.certificate, key,
                                         GetEVP_MD(static_cast<std::int32_t>(q.digest))));
    }
}

bool CheckSigningCertsForPublicKey(const SignerList& signers) {
    for (const Signer& signer : signers)
        if (GetPublicKey(signer.first).Get() == nullptr) return false;
    return true;
}

AutoPKCS7 Sign(SignerList signers, EVP_PKEY* key, const HashSet& contentDigests,
               stack_st_X509* extraCertificates, const UStringRef<UTF8>& intendedSite,
               bool omitCertificates) {
    if (!CheckSigningCertsForPublicKey(signers))
        throw ExceptionPL(U8("Could not find public keys in signing certificate."));
    AutoPKCS7 p7 = CreatePKCS7();
    SetType(p7.Get(), pkcs7SignedNID);
    ContentNew(p7.Get(), pkcs7DataNID);
    SetDetached(p7.Get(), true);
    AddSignerInfos(p7.Get(), key, signers, contentDigests, intendedSite);
    if (!omitCertificates) {
        AutoX509Stack certificates = CreateX509Stack();
        for (const Signer& signer : signers)
            AddOrReplaceCertificate(certificates, signer.first);
        AddCertificates(p7.Get(), certificates.Get());
        if (extraCertificates != nullptr) AddCertificates(p7.Get(), extraCertificates);
    }
    return p7;
}

AutoPKCS7 Sign(X509* certificate, EVP_PKEY* key, const HashSet& contentDigests,
               stack_st_X509* extraCertificates, const UStringRef<UTF8>& intendedSite,
               bool omitCertificates) {
    return Sign(SignerList{{certificate, contentDigests.Algorithms()}}, key, contentDigests,
                extraCertificates, intendedSite, omitCertificates);
}

std::string MIMESignString(const UStringRef<UTF8>& text, const SignerList& signers, EVP_PKEY* key,
                           stack_st_X509* extraCertificates, const UStringRef<UTF8>& intendedSite,
                           bool omitCertificates) {
    CheckOpenSSLInitialized();
    const HashAlgorithmSet algorithms = CollectHashAlgorithms(signers);
    HashSet digests;
    std::string normalised;
    StringReceiver copy(normalised);
    DataTee<2> tee;
    LineFlattener flattener;
    LineMaker lines(flattener(LineFlattener::crlf, tee(digests(algorithms), copy)));
    lines.Start();
    lines.Receive(ConstData(text.begin(), text.SizeInUnits()));
    lines.ReceiveEnd();
    const AutoPKCS7 p7 =
        Sign(signers, key, digests, extraCertificates, intendedSite, omitCertificates);
    std::string message;
    StringReceiver output(message);
    WriteMIMESignedString(output, Bytes(normalised), p7.Get(), algorithms);
    return message;
}

std::string MIMESignString(const UStringRef<UTF8>& text, X509* certificate, EVP_PKEY* key,
                           stack_st_X509* extraCertificates, const UStringRef<UTF8>& intendedSite,
                           bool omitCertificates, const HashAlgorithmSet& algorithms) {
    return MIMESignString(text, SignerList{{certificate, algorithms}}, key, extraCertificates,
                          intendedSite, omitCertificates);
}

void WriteMIMESignedString(DataReceiver& output, ConstData text, PKCS7* p7,
                           const HashAlgorithmSet& algorithms) {
    const std::vector<std::uint8_t> random = SecureRandomBytes(16);
    std::string boundary = HexEncode(ConstData(random.data(), random.size()));
    for (char& c : boundary)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    boundary = "----" + boundary;
    const std::string crlf = "\r\n";
    output.Start();
    output.Receive(Bytes("MIME-Version: 1.0" + crlf +
                         "Content-Type: multipart/signed; "
                         "protocol=\"application/x-pkcs7-signature\"; micalg=\"" +
                         GetHashAlgorithmString(algorithms) + "\"; boundary=\"" + boundary + "\"" +
                         crlf + crlf + "This is an S/MIME signed message" + crlf + crlf + "--" +
                         boundary + crlf));
    output.Receive(text);
    output.Receive(Bytes(crlf + "--" + boundary + crlf +
                         "Content-Type: application/x-pkcs7-signature; name=\"smime.p7s\"" + crlf +
                         "Content-Transfer-Encoding: base64" + crlf +
                         "Content-Disposition: attachment; filename=\"smime.p7s\"" + crlf + crlf));
    WriteBase64(output, p7);
    output.Receive(Bytes(crlf + "--" + boundary + "--" + crlf));
    output.ReceiveEnd();
}

} // namespace OpenSSLUtility
