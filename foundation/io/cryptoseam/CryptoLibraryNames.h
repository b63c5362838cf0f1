// The names of every crypto-library function the binding looks up, in lookup order: the
// library's 1.0.2-era public interface that this program and its TLS layer were written against.
// A name that a newer library no longer exports is still bound, to its newer equivalent or to a
// stand-in (CryptoNameMapping.h), so that the list is the same whatever the library version.
//
// ZEL_CRYPTO_LIBRARY_NAMES(X) expands X(name) once per name; the first name that can be bound in
// no way is the one a load error reports.
#pragma once

// clang-format off
#define ZEL_CRYPTO_LIBRARY_NAMES(X) \
    X(CRYPTO_add_lock) X(CRYPTO_cleanup_all_ex_data) X(CRYPTO_dup_ex_data) X(CRYPTO_free) \
    X(CRYPTO_free_ex_data) X(CRYPTO_get_ex_data) X(CRYPTO_get_ex_new_index) \
    X(CRYPTO_get_id_callback) X(CRYPTO_get_locking_callback) X(CRYPTO_lock) X(CRYPTO_malloc) \
    X(CRYPTO_memcmp) X(CRYPTO_mem_ctrl) X(CRYPTO_new_ex_data) X(CRYPTO_num_locks) \
    X(CRYPTO_realloc) X(CRYPTO_set_ex_data) X(CRYPTO_set_id_callback) \
    X(CRYPTO_set_locking_callback) X(CRYPTO_set_mem_functions) \
    X(OPENSSL_add_all_algorithms_noconf) X(OPENSSL_cleanse) X(OPENSSL_DIR_end) X(OPENSSL_DIR_read) \
    X(OPENSSL_load_builtin_modules) \
    X(OpenSSLDie) X(OpenSSL_add_all_ciphers) X(OpenSSL_add_all_digests) \
    X(SSLeay) X(SSLeay_version) \
    X(FIPS_mode) X(FIPS_mode_set) \
    X(ERR_add_error_data) X(ERR_clear_error) X(ERR_error_string) X(ERR_error_string_n) \
    X(ERR_free_strings) X(ERR_func_error_string) X(ERR_get_error) X(ERR_get_error_line) \
    X(ERR_load_BIO_strings) X(ERR_load_crypto_strings) X(ERR_load_strings) X(ERR_peek_error) \
    X(ERR_peek_last_error) X(ERR_pop_to_mark) X(ERR_print_errors) X(ERR_put_error) \
    X(ERR_reason_error_string) X(ERR_remove_state) X(ERR_remove_thread_state) \
    X(ERR_set_error_data) X(ERR_set_mark) \
    X(BIO_callback_ctrl) X(BIO_clear_flags) X(BIO_copy_next_retry) X(BIO_ctrl) X(BIO_dump_indent) \
    X(BIO_find_type) X(BIO_free) X(BIO_free_all) X(BIO_f_base64) X(BIO_f_buffer) X(BIO_f_cipher) \
    X(BIO_f_md) X(BIO_gets) X(BIO_get_retry_reason) X(BIO_int_ctrl) X(BIO_method_type) X(BIO_new) \
    X(BIO_new_file) X(BIO_new_mem_buf) X(BIO_pop) X(BIO_printf) X(BIO_push) X(BIO_puts) \
    X(BIO_read) X(BIO_set_cipher) X(BIO_set_flags) X(BIO_snprintf) X(BIO_s_connect) X(BIO_s_file) \
    X(BIO_s_mem) X(BIO_s_null) X(BIO_s_socket) X(BIO_test_flags) X(BIO_vprintf) X(BIO_vsnprintf) \
    X(BIO_write) \
    X(BUF_memdup) X(BUF_MEM_free) X(BUF_MEM_grow) X(BUF_MEM_grow_clean) X(BUF_MEM_new) \
    X(BUF_strdup) X(BUF_strlcat) X(BUF_strndup) \
    X(BN_add_word) X(BN_bin2bn) X(BN_bn2bin) X(BN_bn2dec) X(BN_bn2hex) X(BN_clear_free) X(BN_cmp) \
    X(BN_copy) X(BN_CTX_free) X(BN_CTX_new) X(BN_dec2bn) X(BN_div) X(BN_dup) X(BN_free) \
    X(BN_hex2bn) X(BN_is_bit_set) X(BN_mod_exp) X(BN_new) X(BN_num_bits) X(BN_print) X(BN_rand) \
    X(BN_set_word) X(BN_sub) X(BN_sub_word) X(BN_to_ASN1_INTEGER) X(BN_ucmp) X(BN_value_one) \
    X(ASN1_BIT_STRING_free) X(ASN1_BIT_STRING_get_bit) X(ASN1_BIT_STRING_new) \
    X(ASN1_BIT_STRING_set_bit) X(ASN1_const_check_infinite_end) X(ASN1_dup) X(ASN1_get_object) \
    X(ASN1_INTEGER_cmp) X(ASN1_INTEGER_free) X(ASN1_INTEGER_get) X(ASN1_INTEGER_new) \
    X(ASN1_INTEGER_set) X(ASN1_INTEGER_to_BN) X(ASN1_item_d2i) X(ASN1_item_dup) X(ASN1_item_free) \
    X(ASN1_item_i2d) X(ASN1_item_new) X(ASN1_object_size) X(ASN1_OCTET_STRING_cmp) \
    X(ASN1_OCTET_STRING_dup) X(ASN1_OCTET_STRING_free) X(ASN1_OCTET_STRING_new) \
    X(ASN1_OCTET_STRING_set) X(ASN1_parse) X(ASN1_PRINTABLE_type) X(ASN1_put_object) \
    X(ASN1_STRING_cmp) X(ASN1_STRING_data) X(ASN1_STRING_dup) X(ASN1_STRING_length) \
    X(ASN1_STRING_print) X(ASN1_STRING_print_ex) X(ASN1_STRING_set_default_mask_asc) \
    X(ASN1_STRING_to_UTF8) X(ASN1_STRING_type) X(ASN1_TIME_print) X(ASN1_TIME_set) \
    X(ASN1_UTCTIME_free) X(ASN1_UTCTIME_new) X(ASN1_UTCTIME_print) X(ASN1_UTCTIME_set_string) \
    X(asn1_add_error) X(asn1_const_Finish) X(asn1_GetSequence) \
    X(OBJ_add_object) X(OBJ_bsearch_) X(OBJ_cleanup) X(OBJ_cmp) X(OBJ_find_sigid_algs) \
    X(OBJ_find_sigid_by_algs) X(OBJ_ln2nid) X(OBJ_NAME_add) X(OBJ_new_nid) X(OBJ_nid2ln) \
    X(OBJ_nid2obj) X(OBJ_nid2sn) X(OBJ_obj2nid) X(OBJ_sn2nid) X(OBJ_txt2nid) \
    X(sk_delete_ptr) X(sk_dup) X(sk_find) X(sk_free) X(sk_new) X(sk_new_null) X(sk_num) X(sk_pop) \
    X(sk_pop_free) X(sk_push) X(sk_set) X(sk_set_cmp_func) X(sk_shift) X(sk_sort) X(sk_unshift) \
    X(sk_value) X(sk_zero) \
    X(lh_delete) X(lh_doall_arg) X(lh_free) X(lh_insert) X(lh_new) X(lh_num_items) X(lh_retrieve) \
    X(pqueue_find) X(pqueue_free) X(pqueue_insert) X(pqueue_iterator) X(pqueue_new) X(pqueue_next) \
    X(pqueue_peek) X(pqueue_pop) X(pqueue_size) \
    X(pitem_free) X(pitem_new) \
    X(EVP_add_cipher) X(EVP_add_digest) X(EVP_aes_128_cbc) X(EVP_aes_128_cbc_hmac_sha1) \
    X(EVP_aes_128_cbc_hmac_sha256) X(EVP_aes_128_ctr) X(EVP_aes_128_ecb) X(EVP_aes_128_gcm) \
    X(EVP_aes_192_cbc) X(EVP_aes_192_ctr) X(EVP_aes_192_ecb) X(EVP_aes_256_cbc) \
    X(EVP_aes_256_cbc_hmac_sha1) X(EVP_aes_256_cbc_hmac_sha256) X(EVP_aes_256_ctr) \
    X(EVP_aes_256_ecb) X(EVP_aes_256_gcm) X(EVP_bf_cbc) X(EVP_camellia_128_cbc) \
    X(EVP_camellia_256_cbc) X(EVP_cast5_cbc) X(EVP_Cipher) X(EVP_CipherInit) X(EVP_CipherInit_ex) \
    X(EVP_cleanup) X(EVP_DecryptFinal) X(EVP_DecryptInit_ex) X(EVP_DecryptUpdate) X(EVP_des_cbc) \
    X(EVP_des_ede3_cbc) X(EVP_Digest) X(EVP_DigestFinal) X(EVP_DigestFinal_ex) X(EVP_DigestInit) \
    X(EVP_DigestInit_ex) X(EVP_DigestSignFinal) X(EVP_DigestSignInit) X(EVP_DigestUpdate) \
    X(EVP_dss1) X(EVP_ecdsa) X(EVP_EncryptFinal) X(EVP_EncryptInit) X(EVP_EncryptInit_ex) \
    X(EVP_EncryptUpdate) X(EVP_enc_null) X(EVP_get_cipherbyname) X(EVP_get_digestbyname) \
    X(EVP_idea_cbc) X(EVP_md5) X(EVP_rc2_40_cbc) X(EVP_rc2_cbc) X(EVP_rc4) X(EVP_rc4_hmac_md5) \
    X(EVP_ripemd160) X(EVP_seed_cbc) X(EVP_sha1) X(EVP_sha224) X(EVP_sha256) X(EVP_sha384) \
    X(EVP_sha512) X(EVP_SignFinal) X(EVP_VerifyFinal) \
    X(EVP_MD_block_size) X(EVP_MD_CTX_cleanup) X(EVP_MD_CTX_copy) X(EVP_MD_CTX_copy_ex) \
    X(EVP_MD_CTX_create) X(EVP_MD_CTX_destroy) X(EVP_MD_CTX_init) X(EVP_MD_CTX_md) \
    X(EVP_MD_CTX_set_flags) X(EVP_MD_size) X(EVP_MD_type) \
    X(EVP_CIPHER_block_size) X(EVP_CIPHER_CTX_cipher) X(EVP_CIPHER_CTX_cleanup) \
    X(EVP_CIPHER_CTX_ctrl) X(EVP_CIPHER_CTX_flags) X(EVP_CIPHER_CTX_free) \
    X(EVP_CIPHER_CTX_get_app_data) X(EVP_CIPHER_CTX_init) X(EVP_CIPHER_CTX_iv_length) \
    X(EVP_CIPHER_CTX_key_length) X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_set_app_data) \
    X(EVP_CIPHER_CTX_set_key_length) X(EVP_CIPHER_CTX_set_padding) X(EVP_CIPHER_flags) \
    X(EVP_CIPHER_iv_length) X(EVP_CIPHER_key_length) \
    X(EVP_PKEY_asn1_find_str) X(EVP_PKEY_asn1_get0_info) X(EVP_PKEY_assign) X(EVP_PKEY_bits) \
    X(EVP_PKEY_cmp) X(EVP_PKEY_cmp_parameters) X(EVP_PKEY_copy_parameters) X(EVP_PKEY_CTX_ctrl) \
    X(EVP_PKEY_CTX_free) X(EVP_PKEY_CTX_new) X(EVP_PKEY_decrypt) X(EVP_PKEY_decrypt_init) \
    X(EVP_PKEY_derive_set_peer) X(EVP_PKEY_encrypt) X(EVP_PKEY_encrypt_init) X(EVP_PKEY_free) \
    X(EVP_PKEY_get1_DH) X(EVP_PKEY_get1_DSA) X(EVP_PKEY_get1_EC_KEY) X(EVP_PKEY_get1_RSA) \
    X(EVP_PKEY_get_default_digest_nid) X(EVP_PKEY_id) X(EVP_PKEY_missing_parameters) \
    X(EVP_PKEY_new) X(EVP_PKEY_new_mac_key) X(EVP_PKEY_set1_DH) X(EVP_PKEY_set1_DSA) \
    X(EVP_PKEY_set1_EC_KEY) X(EVP_PKEY_set1_RSA) X(EVP_PKEY_sign) X(EVP_PKEY_sign_init) \
    X(EVP_PKEY_size) X(EVP_PKEY_verify) X(EVP_PKEY_verify_init) X(EVP_PKEY_verify_recover) \
    X(EVP_PKEY_verify_recover_init) \
    X(HMAC) X(HMAC_CTX_cleanup) X(HMAC_CTX_init) X(HMAC_Final) X(HMAC_Init) X(HMAC_Init_ex) \
    X(HMAC_Update) \
    X(AES_cbc_encrypt) X(AES_ctr128_encrypt) X(AES_set_decrypt_key) X(AES_set_encrypt_key) \
    X(DES_ecb_encrypt) X(DES_ede3_cbc_encrypt) X(DES_ncbc_encrypt) X(DES_set_key) \
    X(DES_set_key_unchecked) X(DES_set_odd_parity) \
    X(BF_cbc_encrypt) X(BF_set_key) \
    X(MD4_Final) X(MD4_Init) X(MD4_Update) \
    X(MD5_Final) X(MD5_Init) X(MD5_Transform) X(MD5_Update) \
    X(SHA1) X(SHA1_Final) X(SHA1_Init) X(SHA1_Transform) X(SHA1_Update) X(SHA224_Init) X(SHA256) \
    X(SHA256_Final) X(SHA256_Init) X(SHA256_Transform) X(SHA256_Update) X(SHA384) X(SHA384_Final) \
    X(SHA384_Init) X(SHA384_Update) X(SHA512) X(SHA512_Final) X(SHA512_Init) X(SHA512_Transform) \
    X(SHA512_Update) \
    X(RAND_add) X(RAND_bytes) X(RAND_egd) X(RAND_file_name) X(RAND_load_file) X(RAND_poll) \
    X(RAND_pseudo_bytes) X(RAND_seed) X(RAND_status) X(RAND_write_file) \
    X(RSAPrivateKey_dup) X(RSA_flags) X(RSA_free) X(RSA_generate_key) X(RSA_generate_key_ex) \
    X(RSA_new) X(RSA_private_decrypt) X(RSA_public_encrypt) X(RSA_sign) X(RSA_size) X(RSA_up_ref) \
    X(RSA_verify) \
    X(DSA_do_sign) X(DSA_do_verify) X(DSA_free) X(DSA_generate_key) X(DSA_generate_parameters) \
    X(DSA_new) X(DSA_sign) X(DSA_SIG_free) X(DSA_SIG_new) X(DSA_size) X(DSA_verify) \
    X(DHparams_dup) X(DH_check) X(DH_compute_key) X(DH_free) X(DH_generate_key) \
    X(DH_generate_parameters) X(DH_new) X(DH_size) \
    X(ECDH_compute_key) X(ECDSA_do_sign) X(ECDSA_do_verify) X(ECDSA_sign) X(ECDSA_SIG_free) \
    X(ECDSA_SIG_new) X(ECDSA_verify) X(EC_curve_nist2nid) X(EC_GROUP_cmp) X(EC_GROUP_free) \
    X(EC_GROUP_get_curve_name) X(EC_GROUP_get_degree) X(EC_GROUP_method_of) \
    X(EC_GROUP_new_by_curve_name) X(EC_KEY_dup) X(EC_KEY_free) X(EC_KEY_generate_key) \
    X(EC_KEY_get0_group) X(EC_KEY_get0_private_key) X(EC_KEY_get0_public_key) \
    X(EC_KEY_get_conv_form) X(EC_KEY_new) X(EC_KEY_new_by_curve_name) X(EC_KEY_set_asn1_flag) \
    X(EC_KEY_set_group) X(EC_KEY_set_private_key) X(EC_KEY_set_public_key) X(EC_KEY_up_ref) \
    X(EC_METHOD_get_field_type) X(EC_POINT_clear_free) X(EC_POINT_cmp) X(EC_POINT_copy) \
    X(EC_POINT_free) X(EC_POINT_new) X(EC_POINT_oct2point) X(EC_POINT_point2oct) \
    X(ENGINE_by_id) X(ENGINE_cleanup) X(ENGINE_ctrl) X(ENGINE_ctrl_cmd) X(ENGINE_finish) \
    X(ENGINE_free) X(ENGINE_get_first) X(ENGINE_get_id) X(ENGINE_get_next) \
    X(ENGINE_get_ssl_client_cert_function) X(ENGINE_init) X(ENGINE_load_builtin_engines) \
    X(ENGINE_load_private_key) X(ENGINE_load_ssl_client_cert) X(ENGINE_register_all_complete) \
    X(ENGINE_set_default) \
    X(SRP_Calc_A) X(SRP_Calc_B) X(SRP_Calc_client_key) X(SRP_Calc_server_key) X(SRP_Calc_u) \
    X(SRP_Calc_x) X(SRP_check_known_gN_param) X(SRP_create_verifier_BN) X(SRP_get_default_gN) \
    X(SRP_Verify_A_mod_N) X(SRP_Verify_B_mod_N) \
    X(X509v3_add_ext) X(X509v3_get_ext_by_critical) X(X509_add_ext) X(X509_ALGOR_free) \
    X(X509_ALGOR_new) X(X509_ALGOR_set0) X(X509_certificate_type) X(X509_chain_check_suiteb) \
    X(X509_chain_up_ref) X(X509_check_issued) X(X509_check_private_key) X(X509_check_purpose) \
    X(X509_cmp) X(X509_cmp_current_time) X(X509_delete_ext) X(X509_dup) \
    X(X509_find_by_issuer_and_serial) X(X509_free) X(X509_get_ext) X(X509_get_ext_by_NID) \
    X(X509_get_ext_count) X(X509_get_ext_d2i) X(X509_get_issuer_name) X(X509_get_pubkey) \
    X(X509_get_serialNumber) X(X509_get_signature_nid) X(X509_get_subject_name) X(X509_gmtime_adj) \
    X(X509_INFO_free) X(X509_load_crl_file) X(X509_LOOKUP_file) X(X509_new) \
    X(X509_OBJECT_retrieve_match) X(X509_print) X(X509_print_ex) X(X509_REVOKED_free) \
    X(X509_REVOKED_get_ext_by_critical) X(X509_REVOKED_new) X(X509_REVOKED_set_revocationDate) \
    X(X509_REVOKED_set_serialNumber) X(X509_set_issuer_name) X(X509_set_notAfter) \
    X(X509_set_notBefore) X(X509_set_pubkey) X(X509_set_serialNumber) X(X509_set_subject_name) \
    X(X509_set_version) X(X509_sign) X(X509_verify) X(X509_verify_cert) \
    X(X509_verify_cert_error_string) \
    X(X509V3_add_standard_extensions) X(X509V3_EXT_add) X(X509V3_EXT_conf) X(X509V3_EXT_conf_nid) \
    X(X509V3_EXT_d2i) X(X509V3_EXT_i2d) X(X509V3_EXT_print) X(X509V3_get_d2i) X(X509V3_set_ctx) \
    X(X509_ATTRIBUTE_create) X(X509_ATTRIBUTE_dup) X(X509_ATTRIBUTE_free) \
    X(X509_ATTRIBUTE_get0_object) X(X509_ATTRIBUTE_get0_type) X(X509_ATTRIBUTE_new) \
    X(X509_CRL_add0_revoked) X(X509_CRL_add_ext) X(X509_CRL_cmp) X(X509_CRL_delete_ext) \
    X(X509_CRL_dup) X(X509_CRL_free) X(X509_CRL_get_ext) X(X509_CRL_get_ext_count) \
    X(X509_CRL_get_ext_d2i) X(X509_CRL_INFO_free) X(X509_CRL_INFO_new) X(X509_CRL_new) \
    X(X509_CRL_set_issuer_name) X(X509_CRL_set_lastUpdate) X(X509_CRL_sign) X(X509_CRL_sort) \
    X(X509_CRL_verify) \
    X(X509_EXTENSION_dup) X(X509_EXTENSION_free) X(X509_EXTENSION_get_critical) \
    X(X509_EXTENSION_get_data) X(X509_EXTENSION_get_object) \
    X(X509_NAME_add_entry) X(X509_NAME_add_entry_by_NID) X(X509_NAME_add_entry_by_txt) \
    X(X509_NAME_cmp) X(X509_NAME_dup) X(X509_NAME_entry_count) X(X509_NAME_ENTRY_free) \
    X(X509_NAME_ENTRY_get_data) X(X509_NAME_ENTRY_get_object) X(X509_NAME_free) \
    X(X509_NAME_get_entry) X(X509_NAME_get_index_by_NID) X(X509_NAME_get_index_by_OBJ) \
    X(X509_NAME_new) X(X509_NAME_oneline) X(X509_NAME_print_ex) \
    X(X509_REQ_free) X(X509_REQ_get_pubkey) X(X509_REQ_new) X(X509_REQ_set_pubkey) \
    X(X509_REQ_set_subject_name) X(X509_REQ_set_version) X(X509_REQ_sign) X(X509_REQ_verify) \
    X(X509_STORE_add_cert) X(X509_STORE_add_crl) X(X509_STORE_add_lookup) \
    X(X509_STORE_CTX_cleanup) X(X509_STORE_CTX_get0_param) X(X509_STORE_CTX_get1_chain) \
    X(X509_STORE_CTX_get_chain) X(X509_STORE_CTX_get_current_cert) X(X509_STORE_CTX_get_error) \
    X(X509_STORE_CTX_get_error_depth) X(X509_STORE_CTX_get_ex_new_index) X(X509_STORE_CTX_init) \
    X(X509_STORE_CTX_set_default) X(X509_STORE_CTX_set_error) X(X509_STORE_CTX_set_ex_data) \
    X(X509_STORE_CTX_set_flags) X(X509_STORE_CTX_set_purpose) X(X509_STORE_CTX_set_verify_cb) \
    X(X509_STORE_free) X(X509_STORE_load_locations) X(X509_STORE_new) X(X509_STORE_set1_param) \
    X(X509_STORE_set_default_paths) X(X509_STORE_set_flags) \
    X(X509_VERIFY_PARAM_free) X(X509_VERIFY_PARAM_get_depth) X(X509_VERIFY_PARAM_inherit) \
    X(X509_VERIFY_PARAM_new) X(X509_VERIFY_PARAM_set1) X(X509_VERIFY_PARAM_set1_host) \
    X(X509_VERIFY_PARAM_set1_ip_asc) X(X509_VERIFY_PARAM_set_depth) \
    X(X509_VERIFY_PARAM_set_hostflags) X(X509_VERIFY_PARAM_set_purpose) \
    X(X509_VERIFY_PARAM_set_trust) \
    X(GENERAL_NAMES_free) X(GENERAL_NAME_free) X(GENERAL_NAME_new) \
    X(AUTHORITY_KEYID_free) X(AUTHORITY_KEYID_new) \
    X(PKCS5_PBKDF2_HMAC) \
    X(PKCS7_add_certificate) X(PKCS7_add_crl) X(PKCS7_add_recipient) X(PKCS7_add_signer) \
    X(PKCS7_ATTR_SIGN_it) X(PKCS7_content_new) X(PKCS7_ctrl) X(PKCS7_dataDecode) X(PKCS7_dataInit) \
    X(PKCS7_dup) X(PKCS7_ENVELOPE_new) X(PKCS7_free) X(PKCS7_get0_signers) \
    X(PKCS7_get_signed_attribute) X(PKCS7_get_signer_info) X(PKCS7_new) X(PKCS7_RECIP_INFO_free) \
    X(PKCS7_set_cipher) X(PKCS7_set_type) X(PKCS7_signatureVerify) X(PKCS7_SIGNER_INFO_free) \
    X(PKCS7_SIGNER_INFO_new) X(PKCS7_SIGNER_INFO_set) \
    X(PKCS12_free) X(PKCS12_parse) X(PKCS12_PBE_add) \
    X(SMIME_write_PKCS7) \
    X(PEM_ASN1_read) X(PEM_ASN1_read_bio) X(PEM_ASN1_write) X(PEM_ASN1_write_bio) X(PEM_read_bio) \
    X(PEM_read_bio_DHparams) X(PEM_read_bio_DSAPrivateKey) X(PEM_read_bio_ECPrivateKey) \
    X(PEM_read_bio_PrivateKey) X(PEM_read_bio_PUBKEY) X(PEM_read_bio_RSAPrivateKey) \
    X(PEM_read_bio_X509) X(PEM_read_bio_X509_AUX) X(PEM_read_bio_X509_CRL) \
    X(PEM_read_bio_X509_REQ) X(PEM_read_X509) X(PEM_write_bio_DSAPrivateKey) \
    X(PEM_write_bio_ECPrivateKey) X(PEM_write_bio_PKCS8PrivateKey) X(PEM_write_bio_PUBKEY) \
    X(PEM_write_bio_RSAPrivateKey) X(PEM_write_bio_X509) X(PEM_write_bio_X509_CRL) \
    X(PEM_write_bio_X509_REQ) X(PEM_X509_INFO_read_bio) \
    X(OCSP_BASICRESP_free) X(OCSP_basic_verify) X(OCSP_CERTID_free) X(OCSP_cert_status_str) \
    X(OCSP_cert_to_id) X(OCSP_check_validity) X(OCSP_crl_reason_str) X(OCSP_RESPID_free) \
    X(OCSP_RESPONSE_free) X(OCSP_response_get1_basic) X(OCSP_response_status) \
    X(OCSP_response_status_str) X(OCSP_resp_count) X(OCSP_resp_find_status) X(OCSP_resp_get0) \
    X(OCSP_single_get0_status) \
    X(CONF_modules_free) X(CONF_modules_load_file) X(CONF_parse_list) \
    X(COMP_compress_block) X(COMP_CTX_free) X(COMP_CTX_new) X(COMP_expand_block) X(COMP_zlib) \
    X(UI_create_method) X(UI_destroy_method) X(UI_get0_user_data) X(UI_get_input_flags) \
    X(UI_get_string_type) X(UI_method_get_closer) X(UI_method_get_opener) X(UI_method_get_reader) \
    X(UI_method_get_writer) X(UI_method_set_closer) X(UI_method_set_opener) \
    X(UI_method_set_reader) X(UI_method_set_writer) X(UI_OpenSSL) X(UI_set_result) \
    X(d2i_ASN1_BIT_STRING) X(d2i_ASN1_INTEGER) X(d2i_ASN1_OBJECT) X(d2i_ASN1_OCTET_STRING) \
    X(d2i_ASN1_SET) X(d2i_AutoPrivateKey) X(d2i_OCSP_RESPID) X(d2i_OCSP_RESPONSE) \
    X(d2i_PKCS12_bio) X(d2i_PKCS12_fp) X(d2i_PKCS7_bio) X(d2i_PKCS7_RECIP_INFO) \
    X(d2i_PKCS7_SIGNER_INFO) X(d2i_PrivateKey) X(d2i_PrivateKey_bio) X(d2i_RSAPrivateKey) \
    X(d2i_RSAPrivateKey_bio) X(d2i_X509) X(d2i_X509_ALGOR) X(d2i_X509_bio) X(d2i_X509_CRL) \
    X(d2i_X509_CRL_INFO) X(d2i_X509_NAME) \
    X(i2d_ASN1_BIT_STRING) X(i2d_ASN1_INTEGER) X(i2d_ASN1_OBJECT) X(i2d_ASN1_OCTET_STRING) \
    X(i2d_ASN1_SET) X(i2d_OCSP_RESPID) X(i2d_PKCS7_bio) X(i2d_PKCS7_RECIP_INFO) \
    X(i2d_PKCS7_SIGNER_INFO) X(i2d_PrivateKey) X(i2d_X509) X(i2d_X509_ALGOR) X(i2d_X509_bio) \
    X(i2d_X509_CRL) X(i2d_X509_CRL_INFO) X(i2d_X509_NAME) X(i2d_X509_PUBKEY) \
    X(i2a_ASN1_OBJECT) \
    X(i2t_ASN1_OBJECT)
// clang-format on

// The number of names in ZEL_CRYPTO_LIBRARY_NAMES.
#define ZEL_CRYPTO_COUNT_NAME(name) +1
// Expands to 0 +1 +1 ... with one +1 for each X(...) entry, so a list of three names would give 0
// +1 +1 +1 = 3 and an empty list would still be valid and give 0. The sum is a compile-time
// constant, which lets CryptoLibrary use it as the size of its address array; adding or removing a
// name resizes that array without a number to maintain by hand. A name entered twice counts twice
// and takes two slots. The addresses are reached by position, so inserting a name shifts the index
// of those after it.
inline constexpr int cryptoLibraryNameCount = 0 ZEL_CRYPTO_LIBRARY_NAMES(ZEL_CRYPTO_COUNT_NAME);
#undef ZEL_CRYPTO_COUNT_NAME
