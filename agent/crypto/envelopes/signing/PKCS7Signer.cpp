// The streaming multipart/signed writer.
#include "agent/crypto/envelopes/signing/PKCS7Signer.h"

#include "agent/crypto/envelopes/signing/OpenSSLUtility.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

namespace {

const std::string lineBreak = "\r\n";

} // namespace

DataReceiver& PKCS7Signer::operator()(DataReceiver& output, X509* certificate, EVP_PKEY* key,
                                      const UStringRef<UTF8>& digestName,
                                      stack_st_X509* extraCertificates) {
    output_ = &output;
    certificate_ = certificate;
    key_ = key;
    extraCertificates_ = extraCertificates;
    digestName_.assign(reinterpret_cast<const char*>(digestName.begin()), digestName.SizeInUnits());
    const std::int32_t nid = LookupHashAlgorithmNID(digestName);
    digest_ = nid ? GetEVP_MD(nid) : nullptr;
    contentDigest_ = &contentHasher_(digest_);
    return *this;
}

DataReceiver& PKCS7Signer::Output() const {
    if (output_ == nullptr || contentDigest_ == nullptr) throw StreamTargetNotSet();
    return *output_;
}

void PKCS7Signer::Write(const std::string& text) const {
    output_->Receive(ConstData(text));
}

void PKCS7Signer::Start() {
    DataReceiver& output = Output();
    AutoPKCS7 signature = CreatePKCS7();
    SetType(signature.Get(), pkcs7SignedNID);
    ContentNew(signature.Get(), pkcs7DataNID);
    SetDetached(signature.Get(), true);
    AddCertificate(signature.Get(), certificate_);
    if (extraCertificates_) AddCertificates(signature.Get(), extraCertificates_);
    signature_ = std::move(signature);
    contentDigest_->Start();
    output.Start();
    const std::string& boundary = Boundary();
    Write("MIME-Version: 1.0" + lineBreak +
          "Content-Type: multipart/signed; protocol=\"application/x-pkcs7-signature\"; micalg=" +
          digestName_ + "; boundary=\"" + boundary + "\"" + lineBreak + lineBreak +
          "This is an S/MIME signed message" + lineBreak + lineBreak + "--" + boundary);
    Write(lineBreak);
}

void PKCS7Signer::Receive(ConstData bytes) {
    Output().Receive(bytes);
    contentDigest_->Receive(bytes);
}

void PKCS7Signer::ReceiveEnd() {
    DataReceiver& output = Output();
    contentDigest_->ReceiveEnd();
    const std::string& boundary = Boundary();
    Write(lineBreak + "--" + boundary + lineBreak +
          "Content-Type: application/x-pkcs7-signature; name=\"smime.p7s\"" + lineBreak +
          "Content-Transfer-Encoding: base64" + lineBreak +
          "Content-Disposition: attachment; filename=\"smime.p7s\"" + lineBreak + lineBreak);
    OpenSSLUtility::AddSignerInfo(signature_.Get(), certificate_, key_, contentHasher_.Value(),
                                  digest_, UStringRef<UTF8>());
    OpenSSLUtility::WriteBase64(output, signature_.Get());
    Write(lineBreak + lineBreak + "--" + boundary + "--" + lineBreak);
    output.ReceiveEnd();
}

DataReceiver& SignedDataWriter::operator()(DataReceiver& output, X509* certificate, EVP_PKEY* key,
                                           const UStringRef<UTF8>& digestName,
                                           stack_st_X509* extraCertificates) {
    output_ = &output;
    signing_ = &signer_(appender_(output), certificate, key, digestName, extraCertificates);
    return *this;
}

void SignedDataWriter::Start() {
    if (output_ == nullptr || signing_ == nullptr) throw StreamTargetNotSet();
    output_->Start();
    signing_->Start();
}

void SignedDataWriter::Receive(ConstData bytes) {
    if (signing_ == nullptr) throw StreamTargetNotSet();
    signing_->Receive(bytes);
}

void SignedDataWriter::ReceiveEnd() {
    if (output_ == nullptr || signing_ == nullptr) throw StreamTargetNotSet();
    signing_->ReceiveEnd();
    output_->ReceiveEnd();
}
