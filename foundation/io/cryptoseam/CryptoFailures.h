// The failures of crypto-library calls, one class per failing operation, beside the ones of
// OpenSSLError.h. Each is thrown right after the call named in its comment returns its failure
// value (or when the condition named there holds); it carries nothing of its own, and its text is
// what the library queued on the calling thread (OpenSSLError::what).
#pragma once

#include "foundation/io/cryptoseam/OpenSSLError.h"

// Keys.
// EVP_PKEY_new.
class CreateEmptyPublicKeyFailed : public OpenSSLError {};
// EVP_RSA_gen (EVP_PKEY_Q_keygen).
class CreatePrivateKeyFailed : public OpenSSLError {};
// PEM_read_bio_PrivateKey, the queued reason tells the two apart.
class ReadPrivateKeyFailed : public OpenSSLError {};
// PEM_read_bio_PrivateKey, the queued reason tells the two apart.
class DisabledForFIPSReadFailed : public OpenSSLError {};
// PEM_write_bio_PKCS8PrivateKey.
class WritePrivateKeyFailed : public OpenSSLError {};
// ASN1_dup.
class DuplicatePrivateKey_Failed : public OpenSSLError {};
// PEM_read_bio_PUBKEY.
class PEMReadPublicKeyFailed : public OpenSSLError {};
// PEM_write_bio_PUBKEY.
class PEMWritePublicKeyFailed : public OpenSSLError {};

// Signed digests.
// Output room smaller than EVP_PKEY_size, EVP_DigestInit_ex, EVP_DigestUpdate, EVP_SignFinal.
class MakeSignedHashFailed : public OpenSSLError {};
// EVP_DigestInit_ex, EVP_DigestUpdate, EVP_VerifyFinal not giving 1.
class VerifySignedHashFailed : public OpenSSLError {};

// Certificates, extensions and names.
// X509_new, d2i_X509.
class CreateX509Failed : public OpenSSLError {};
// X509_dup.
class DuplicateX509_Failed : public OpenSSLError {};
// X509_set_version.
class SetX509Version_Failed : public OpenSSLError {};
// X509_set_serialNumber.
class SetX509SerialNumber_Failed : public OpenSSLError {};
// X509_set_issuer_name.
class SetX509IssuerName_Failed : public OpenSSLError {};
// X509_set_subject_name.
class SetX509SubjectName_Failed : public OpenSSLError {};
// X509_set_notBefore.
class SetX509NotBefore_Failed : public OpenSSLError {};
// X509_set_notAfter.
class SetX509NotAfter_Failed : public OpenSSLError {};
// X509_set_pubkey.
class SetX509PublicKey_Failed : public OpenSSLError {};
// The certificate has no such time.
class MissingNotBeforeValue : public OpenSSLError {};
// The certificate has no such time.
class MissingNotAfterValue : public OpenSSLError {};
// X509_add_ext.
class AddCertificateExtension_Failed : public OpenSSLError {};
// X509_sign.
class SignX509_Failed : public OpenSSLError {};
// X509_check_private_key.
class CertificateDoesNotMatchPrivateKey : public OpenSSLError {};
// PEM_write_bio_X509.
class PEMWriteX509Failed : public OpenSSLError {};
// RAND_bytes.
class RandomSerialNumberFailed : public OpenSSLError {};
// X509_get_serialNumber.
class SerialNumberFailed : public OpenSSLError {};
// Subject alternative names that cannot be read.
class GetSubjectAltName_Failed : public OpenSSLError {};
// RSA_public_encrypt.
class RSA_public_encrypt_failed : public OpenSSLError {};
// RSA_private_decrypt.
class RSA_private_decrypt_failed : public OpenSSLError {};
// X509_EXTENSION_dup.
class DuplicateX509Extension_Failed : public OpenSSLError {};
// X509V3_EXT_i2d.
class MakeX509Extension_Failed : public OpenSSLError {};
// X509V3_EXT_add.
class RegisterX509ExtensionType_Failed : public OpenSSLError {};
// AUTHORITY_KEYID_new.
class NewAuthorityKeyID_Failed : public OpenSSLError {};
// No subject key identifier, ASN1_OCTET_STRING_dup.
class MakeAuthorityKeyID_Failed : public OpenSSLError {};
// X509_NAME_new.
class CreateX509_NAME_Failed : public OpenSSLError {};
// X509_NAME_add_entry_by_NID.
class AddX509_NAME_Entry_Failed : public OpenSSLError {};

// Certificate stacks and stores.
// sk_new_null.
class CreateX509StackFailed : public OpenSSLError {};
// sk_push.
class PushX509Failed : public OpenSSLError {};
// sk_unshift.
class UnshiftX509Failed : public OpenSSLError {};
// sk_pop.
class PopX509Failed : public OpenSSLError {};
// sk_shift.
class ShiftX509Failed : public OpenSSLError {};
// sk_value, sk_set.
class ReplaceX509Failed : public OpenSSLError {};
// Index out of range.
class InvalidIndexForX509Stack : public OpenSSLError {};
// X509_find_by_issuer_and_serial.
class FindCertificateFailed : public OpenSSLError {};
class FindIssuerCertificateFailed : public OpenSSLError {
}; // no issuer found with X509_check_issued
// d2i_ASN1_SET.
class ReadX509StackFailed : public OpenSSLError {};
// sk_new_null.
class CreateX509ReferenceStackFailed : public OpenSSLError {};
// X509_STORE_new.
class NewX509_STORE_Failed : public OpenSSLError {};
// CRYPTO_dup_ex_data.
class DuplicateX509_STORE_Failed : public OpenSSLError {};
// X509_STORE_add_cert, X509_STORE_add_crl, an object of another kind.
class AddToX509_STORE_Failed : public OpenSSLError {};
// X509_STORE_add_lookup.
class AddLookupToX509StoreFailed : public OpenSSLError {};
// X509_STORE_set1_param.
class SetVerifyParamFailed : public OpenSSLError {};
// X509_STORE_CTX_init.
class X509_STORE_CTX_init_Failed : public OpenSSLError {};
// No store given.
class NoTrustedCertificates : public OpenSSLError {};

// ASN.1 values and attributes.
// ASN1_INTEGER_new.
class NewASN1IntegerFailed : public OpenSSLError {};
// ASN1_INTEGER_set.
class ASN1IntegerSetFailed : public OpenSSLError {};
// ASN1_OCTET_STRING_new.
class NewASN1OctetStringFailed : public OpenSSLError {};
// ASN1_OCTET_STRING_dup.
class DuplicateASN1OctetStringFailed : public OpenSSLError {};
// ASN1_OCTET_STRING_set.
class ASN1OctetStringSetFailed : public OpenSSLError {};
// X509_gmtime_adj, ASN1_TIME_set.
class NewASN1UTCTimeFailed : public OpenSSLError {};
// X509_gmtime_adj.
class NewASN1UTCTimeNowFailed : public OpenSSLError {};
// A time value that cannot be read.
class InvalidASN1_TIME : public OpenSSLError {};
// X509_ATTRIBUTE_new, X509_ATTRIBUTE_create.
class NewX509AttributeFailed : public OpenSSLError {};
// X509_ATTRIBUTE_dup.
class DuplicateX509AttributeFailed : public OpenSSLError {};

// Revocation lists.
// X509_CRL_new.
class CreateX509_CRL_Failed : public OpenSSLError {};
// X509_CRL_dup.
class DuplicateX509_CRL_Failed : public OpenSSLError {};
// X509_CRL_set_issuer_name.
class SetCRLIssuerName_Failed : public OpenSSLError {};
// X509_CRL_set_lastUpdate.
class SetCRLLastUpdate_Failed : public OpenSSLError {};
// X509_CRL_add_ext.
class AddCRLExtension_Failed : public OpenSSLError {};
// OBJ_nid2obj.
class DeleteCRLExtensionsByNID_Failed : public OpenSSLError {};
// X509_CRL_add0_revoked.
class AddX509_REVOKED_Failed : public OpenSSLError {};
// X509_CRL_sort.
class SortCRL_Failed : public OpenSSLError {};
// X509_CRL_sign.
class SignCRL_Failed : public OpenSSLError {};
// d2i_X509_CRL.
class ReadX509_CRLFailed : public OpenSSLError {};
// sk_new_null.
class CreateX509_CRLStackFailed : public OpenSSLError {};
// i2d_ASN1_SET.
class WriteX509_CRLStackFailed : public OpenSSLError {};
// d2i_ASN1_SET.
class ReadX509_CRLStackFailed : public OpenSSLError {};
// sk_push.
class AddX509_CRLFailed : public OpenSSLError {};
// sk_delete_ptr.
class RemoveX509_CRLFailed : public OpenSSLError {};
// X509v3_add_ext.
class AddCRL_INFOExtension_Failed : public OpenSSLError {};
// ASN1_item_new of a TBSCertList.
class CreateX509_CRL_INFO_Failed : public OpenSSLError {};
// i2d_X509_CRL, or the TBSCertList inside does not decode.
class GetX509_CRL_INFO_Failed : public OpenSSLError {};

// PKCS#7 objects.
// PKCS7_new.
class CreatePKCS7Failed : public OpenSSLError {};
// PKCS7_dup.
class DuplicatePKCS7Failed : public OpenSSLError {};
// PKCS7_content_new.
class PKCS7ContentNewFailed : public OpenSSLError {};
// PKCS7_set_type.
class PKCS7SetTypeFailed : public OpenSSLError {};
// PKCS7_set_cipher.
class PKCS7SetCipherFailed : public OpenSSLError {};
// PKCS7_add_recipient.
class PKCS7AddRecipientFailed : public OpenSSLError {};
// PKCS7_add_certificate.
class PKCS7AddCertificateFailed : public OpenSSLError {};
// PKCS7_add_crl.
class PKCS7AddRevocationListFailed : public OpenSSLError {};
// PKCS7_add_signer.
class PKCS7AddSignerFailed : public OpenSSLError {};
// The object is not of the signed or enveloped type asked for, or has no such content.
class WrongPKCS7Type : public OpenSSLError {};
// d2i_PKCS7_bio.
class ReadPKCS7Failed : public OpenSSLError {};
// i2d_PKCS7_bio.
class WritePKCS7Failed : public OpenSSLError {};
// PKCS7_dataInit.
class PKCS7DataInitFailed : public OpenSSLError {};
// PKCS7_dataDecode.
class PKCS7DataDecodeFailed : public OpenSSLError {};
// PKCS7_signatureVerify not above 0.
class PKCS7SignatureVerifyFailed : public OpenSSLError {};
// i2d_ASN1_OBJECT, i2d_ASN1_INTEGER, i2d_X509_ALGOR or the SET OF writer giving less than 1.
class ASN1Encode_Failed : public OpenSSLError {};

// Certificate requests.
// X509_REQ_new.
class CreateX509_REQFailed : public OpenSSLError {};
// X509_REQ_set_version.
class SetX509_REQVersion_Failed : public OpenSSLError {};
// X509_REQ_set_subject_name.
class SetX509_REQSubjectName_Failed : public OpenSSLError {};
// X509_REQ_set_pubkey.
class SetX509_REQPublicKey_Failed : public OpenSSLError {};
// X509_REQ_sign giving 0.
class SignX509_REQ_Failed : public OpenSSLError {};
// PEM_read_bio_X509_REQ.
class PEMReadX509_REQ_Failed : public OpenSSLError {};
// PEM_write_bio_X509_REQ giving 0.
class PEMWriteX509_REQ_Failed : public OpenSSLError {};
