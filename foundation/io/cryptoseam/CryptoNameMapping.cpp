// The mappings of old library names to the newer library's functions and to the binding's own
// stand-ins, the stand-ins themselves, and the support functions they call.
#include "foundation/io/cryptoseam/CryptoNameMapping.h"

#include "foundation/io/cryptoseam/CryptoASN1Sets.h"
#include "foundation/io/cryptoseam/CryptoStandInSupport.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// ---- Support functions ------------------------------------------------------------------------

constexpr const char* supportNames[] = {
#define ZEL_CRYPTO_SUPPORT_NAME(name) #name,
    ZEL_CRYPTO_STAND_IN_SUPPORT(ZEL_CRYPTO_SUPPORT_NAME)
#undef ZEL_CRYPTO_SUPPORT_NAME
};
// Both the name array and the address array are indexed by the numeric value of a CryptoSupport
// enumerator, so the enumerators must follow the order of the support list.
constexpr std::size_t supportCount = sizeof supportNames / sizeof supportNames[0];

std::atomic<void*> supportAddresses[supportCount];

template <class F>
F Support(CryptoSupport function) {
    // F is the caller's word for the function's real type and nothing here checks it. A parameter
    // list that differs from the library's own makes the call undefined, so each use spells out
    // the full signature.
    return SupportFunction<F>(function);
}

// ---- Stand-ins --------------------------------------------------------------------------------
// Each has the old function's exact signature. Where the newer library does the work itself
// (locking, clean-up at exit, loading its tables on demand) the stand-in does nothing.

// OPENSSL_init_crypto option bits.
constexpr unsigned long long initLoadCryptoStrings = 0x2;
// The option values are bits of the library's interface and are combined with |, so each must keep
// the exact value the library expects.
constexpr unsigned long long initAddAllCiphers = 0x4;
constexpr unsigned long long initAddAllDigests = 0x8;
// Suppresses the automatic loading of the library's configuration file.
constexpr unsigned long long initNoLoadConfig = 0x80;

// The ex-data class of verification contexts.
constexpr int exDataIndexX509StoreContext = 5;

// The old loading functions return nothing, so the result of the call is dropped. Repeating an
// option is harmless: the library carries out each initialisation once. The null argument means no
// special settings.
void InitCrypto(unsigned long long options) {
    Support<int (*)(unsigned long long, const void*)>(CryptoSupport::OPENSSL_init_crypto)(options,
                                                                                          nullptr);
}

// Adds a signed amount and answers the value after the addition, which is what reference counting
// relies on: a count of 2 with amount -1 gives 1, and the next such call gives 0, telling the
// caller it held the last reference. The lock number, file and line of the old signature are
// ignored.
int CRYPTO_add_lock(int* pointer, int amount, int, const char*, int) {
    int result = 0;
    // Without a lock of its own the library adds atomically.
    Support<int (*)(int*, int, int*, void*)>(CryptoSupport::CRYPTO_atomic_add)(pointer, amount,
                                                                               &result, nullptr);
    return result;
}
void Nothing() {}
// The matching setter below discards its argument, so this answers null even after a callback was
// set.
CryptoIDCallback* CRYPTO_get_id_callback() {
    return nullptr;
}
CryptoLockingCallback* CRYPTO_get_locking_callback() {
    return nullptr;
}
// Locking and unlocking both come here and both do nothing, so the call gives no mutual exclusion
// to data of the caller's own.
void CRYPTO_lock(int, int, const char*, int) {}
int CRYPTO_mem_ctrl(int) {
    // Zero reads as no memory-checking mode being in force, whatever mode was asked for.
    return 0;
}
// The newer library keeps its locks itself and answers that it needs one from its user.
int CRYPTO_num_locks() {
    return 1;
}
// The library finds the current thread by itself, so the callback is dropped and will not be
// called through this binding.
void CRYPTO_set_id_callback(CryptoIDCallback*) {}
void CRYPTO_set_locking_callback(CryptoLockingCallback*) {}
void OPENSSL_add_all_algorithms_noconf() {
    // The three bits combine to 0x4 | 0x8 | 0x80 = 0x8c. The last one carries the "noconf" part of
    // the name; without it the call could read the configuration file.
    InitCrypto(initAddAllCiphers | initAddAllDigests | initNoLoadConfig);
}
void OpenSSL_add_all_ciphers() {
    // Passes the cipher bit alone, 0x4, and leaves the other initialisation choices to the
    // library.
    InitCrypto(initAddAllCiphers);
}
void OpenSSL_add_all_digests() {
    InitCrypto(initAddAllDigests);
}
void ERR_load_crypto_strings() {
    // Asks for the error texts ahead of their first use.
    InitCrypto(initLoadCryptoStrings);
}
// The newer function takes the assertion first, so the arguments are reordered: ("a.c", 12, "x >
// 0") becomes ("x > 0", "a.c", 12). The library aborts the process here, so the call does not
// return.
void OpenSSLDie(const char* file, int line, const char* assertion) {
    Support<void (*)(const char*, const char*, int)>(CryptoSupport::OPENSSL_die)(assertion, file,
                                                                                 line);
}

// FIPS mode is the default property query "fips=yes" of the default library context.
int FIPS_mode() {
    // The null argument selects the default library context, the same one FIPS_mode_set changes,
    // so the two agree on the mode.
    return Support<int (*)(OSSL_LIB_CTX*)>(CryptoSupport::EVP_default_properties_is_fips_enabled)(
        nullptr);
}
// Switching it on needs the FIPS provider, which runs its self-tests as it loads; a library
// without one refuses, with the loader's reasons in the error queue. Loading it keeps the
// library's automatic fallback to its default provider, which a failed attempt would otherwise
// leave without any algorithm. Switching it off only drops the property (a loaded provider stays
// available).
int FIPS_mode_set(int on) {
    auto enable =
        Support<int (*)(OSSL_LIB_CTX*, int)>(CryptoSupport::EVP_default_properties_enable_fips);
    // Switching off needs no provider, so it returns before any loading and passes on the
    // library's own result.
    if (!on) return enable(nullptr, 0);
    constexpr int retainFallbacks = 1;
    // The provider has to be loaded before the property is set: with "fips=yes" in force and no
    // provider that matches it, fetching an algorithm by default would find nothing.
    OSSL_PROVIDER* provider = Support<OSSL_PROVIDER* (*)(OSSL_LIB_CTX*, const char*, int)>(
        CryptoSupport::OSSL_PROVIDER_try_load)(nullptr, "fips", retainFallbacks);
    // The property has not been touched yet, so a failed load leaves the mode as it was.
    if (!provider) return 0;
    // On success the provider is left loaded, because the property now directs algorithm fetches
    // to it.
    if (enable(nullptr, 1) == 1) return 1;
    // Reached when the provider loaded but the property could not be set; unloading takes back the
    // load made above, and the caller gets 0 as for a failed load.
    Support<int (*)(OSSL_PROVIDER*)>(CryptoSupport::OSSL_PROVIDER_unload)(provider);
    return 0;
}

// Rebuilds the old single call from three, and their order matters: ERR_new opens a fresh record
// in the thread's error queue, and the next two calls fill in that current record. Without ERR_new
// they would write over the record before it. The old numeric function code is dropped.
void ERR_put_error(int library, int, int reason, const char* file, int line) {
    Support<void (*)()>(CryptoSupport::ERR_new)();
    // The last argument is the function's name as text. The old interface supplies only a number
    // for it, so null is passed.
    Support<void (*)(const char*, int, const char*)>(CryptoSupport::ERR_set_debug)(file, line,
                                                                                   nullptr);
    // The library's function is variadic, and the pointer type must say so with "..." because
    // variadic calls may pass arguments differently. A null format adds no extra text to the
    // error.
    Support<void (*)(int, int, const char*, ...)>(CryptoSupport::ERR_set_error)(library, reason,
                                                                                nullptr);
}

// The copy comes from the library's allocator, so it must be released with CRYPTO_free and not
// with the C library's free. The file and line are there for the library's memory tracking and
// name this wrapper, not its caller.
void* BUF_memdup(const void* data, std::size_t size) {
    return Support<void* (*)(const void*, std::size_t, const char*, int)>(
        CryptoSupport::CRYPTO_memdup)(data, size, __FILE__, __LINE__);
}
// A null text gives a null result. As with BUF_memdup, the caller owns the copy and releases it
// through the library.
char* BUF_strdup(const char* text) {
    return Support<char* (*)(const char*, const char*, int)>(CryptoSupport::CRYPTO_strdup)(
        text, __FILE__, __LINE__);
}
// Copies at most size characters and adds a terminator: "abcdef" with size 3 gives "abc" in a
// block of 4 bytes. A shorter text is copied only up to its own end.
char* BUF_strndup(const char* text, std::size_t size) {
    return Support<char* (*)(const char*, std::size_t, const char*, int)>(
        CryptoSupport::CRYPTO_strndup)(text, size, __FILE__, __LINE__);
}

// The old library's helpers of its ASN.1 parsing macros; the newer library has no such macros.
void asn1_add_error(const unsigned char*, int) {}
// Zero is the failure answer, so code that checks the result stops parsing at this point.
int asn1_const_Finish(void*) {
    return 0;
}
// Fails like asn1_const_Finish and leaves the length behind the second pointer unchanged.
int asn1_GetSequence(void*, long*) {
    return 0;
}

// The priority queue of the old library's datagram TLS, now private to the TLS library: not
// available, every call answers the failure value.
pqueue pqueue_new() {
    // A caller that checks for a failed creation stops here. The calls below ignore the queue they
    // are given and behave as an empty one, so they also accept the null returned here.
    return nullptr;
}
void pqueue_free(pqueue) {}
// Nothing is stored, so the item still belongs to the caller after the call.
pitem* pqueue_insert(pqueue, pitem*) {
    return nullptr;
}
pitem* pqueue_peek(pqueue) {
    return nullptr;
}
pitem* pqueue_pop(pqueue) {
    return nullptr;
}
// Null is also the answer for a priority that is not in the queue, so a caller sees an ordinary
// miss.
pitem* pqueue_find(pqueue, unsigned char*) {
    return nullptr;
}
pitem* pqueue_iterator(pqueue) {
    return nullptr;
}
// The iterator behind the pointer is neither read nor advanced; the null result ends a loop on its
// first step.
pitem* pqueue_next(pitem**) {
    return nullptr;
}
// Agrees with the null from peek, pop and iterator: the queue looks empty from every side.
int pqueue_size(pqueue) {
    return 0;
}
// Looks like a failed allocation. The data pointer is not kept, so its owner must still release
// it.
pitem* pitem_new(unsigned char*, void*) {
    return nullptr;
}
// pitem_new above hands out no items, so there is nothing to release.
void pitem_free(pitem*) {}

// IDEA is not built into the library.
const EVP_CIPHER* EVP_idea_cbc() {
    // Used only when the loaded library does not export the name, since the lookup tries the
    // library first; a library built with the cipher supplies its own function. Callers must check
    // for null before using the cipher.
    return nullptr;
}
// There is no entropy-gathering daemon: the call fails as it did when none answered.
int RAND_egd(const char*) {
    // A negative answer means no entropy was gathered, which keeps a caller from counting bytes
    // that were not added.
    return -1;
}

// The reset releases whatever the context holds, so it must be given a context that is already
// valid, such as one from EVP_MD_CTX_create, and not raw memory. The wrapper exists because the
// old call returns nothing while the reset returns an int.
void EVP_MD_CTX_init(EVP_MD_CTX* context) {
    Support<int (*)(EVP_MD_CTX*)>(CryptoSupport::EVP_MD_CTX_reset)(context);
}
// The same rule as for EVP_MD_CTX_init: the context must come from EVP_CIPHER_CTX_new or be
// otherwise valid, because the reset frees what it finds there.
void EVP_CIPHER_CTX_init(EVP_CIPHER_CTX* context) {
    Support<int (*)(EVP_CIPHER_CTX*)>(CryptoSupport::EVP_CIPHER_CTX_reset)(context);
}
unsigned long EVP_CIPHER_CTX_flags(const EVP_CIPHER_CTX* context) {
    // No single newer call does this, so the cipher is fetched from the context first and its
    // flags are read next. The result describes the cipher itself, not flags set on this one
    // context.
    const EVP_CIPHER* cipher = Support<const EVP_CIPHER* (*)(const EVP_CIPHER_CTX*)>(
        CryptoSupport::EVP_CIPHER_CTX_get0_cipher)(context);
    return Support<unsigned long (*)(const EVP_CIPHER*)>(CryptoSupport::EVP_CIPHER_get_flags)(
        cipher);
}
// Both old calls (init before use, cleanup after) are a reset now.
void HMAC_CTX_reset_void(HMAC_CTX* context) {
    // Serves two table rows. After the reset the context holds no key and can be set up again,
    // which fits both a first use and a clean-up; the context must already be valid, since its old
    // contents are released.
    Support<int (*)(HMAC_CTX*)>(CryptoSupport::HMAC_CTX_reset)(context);
}

// The library keeps counter mode apart from the block cipher, so this joins the two. Three values
// carry the stream between calls and must be passed back unchanged: ivec is the counter,
// counterBlock its encrypted form, and used the number of its bytes already spent, from 0 to 15.
// Starting at used = 0, 20 bytes take one whole block and 4 bytes of the next, leaving used = 4,
// where the next call continues. Encrypting and decrypting are the same operation.
void AES_ctr128_encrypt(const unsigned char* in, unsigned char* out, std::size_t length,
                        const AES_KEY* key, unsigned char* ivec, unsigned char* counterBlock,
                        unsigned int* used) {
    using Block = void (*)(const unsigned char*, unsigned char*, const void*);
    // AES_encrypt is passed as the block function by its address in the loaded library, so it is
    // cast to the generic type whose key is a const void*. The key must be an encryption schedule
    // even for decryption, since counter mode only ever encrypts the counter.
    Support<void (*)(const unsigned char*, unsigned char*, std::size_t, const void*, unsigned char*,
                     unsigned char*, unsigned int*, Block)>(CryptoSupport::CRYPTO_ctr128_encrypt)(
        in, out, length, key, ivec, counterBlock, used, Support<Block>(CryptoSupport::AES_encrypt));
}

using ExDataFunction = void (*)();
// The newer library has one registration function for all classes of object, so the class is added
// in front and the other arguments pass through in order. The three callbacks have different real
// types; here they are only carried as plain function pointers and are not called. The index
// returned is the one to use with X509_STORE_CTX_set_ex_data, and a negative one means failure.
int X509_STORE_CTX_get_ex_new_index(long argl, void* argp, ExDataFunction make,
                                    ExDataFunction duplicate, ExDataFunction release) {
    return Support<int (*)(int, long, void*, ExDataFunction, ExDataFunction, ExDataFunction)>(
        CryptoSupport::CRYPTO_get_ex_new_index)(exDataIndexX509StoreContext, argl, argp, make,
                                                duplicate, release);
}

// ---- The table --------------------------------------------------------------------------------

template <class F>
void* StandIn(F* function) {
    // The table stores plain addresses, as dlsym returns them, so the signature is lost here.
    // Whoever calls the address must cast it back to the old function's exact type.
    return reinterpret_cast<void*>(function);
}

CryptoNameMapping Renamed(const char* name, const char* newName) {
    return {name, newName, nullptr, "renamed"};
}

template <class F>
CryptoNameMapping Replaced(const char* name, F* function, const char* meaning) {
    return {name, nullptr, StandIn(function), meaning};
}

const CryptoNameMapping* Table(std::size_t& count) {
    // Built on the first call and kept for the rest of the program, so pointers to its rows stay
    // valid and other static objects may use it while they are being initialised. Rows are found
    // by name, so their order carries no meaning.
    static const CryptoNameMapping table[] = {
        Replaced("CRYPTO_add_lock", CRYPTO_add_lock, "CRYPTO_atomic_add without a lock"),
        Replaced("CRYPTO_cleanup_all_ex_data", Nothing, "nothing (the library cleans up at exit)"),
        Replaced("CRYPTO_get_id_callback", CRYPTO_get_id_callback, "null"),
        Replaced("CRYPTO_get_locking_callback", CRYPTO_get_locking_callback, "null"),
        Replaced("CRYPTO_lock", CRYPTO_lock, "nothing (the library locks itself)"),
        Replaced("CRYPTO_mem_ctrl", CRYPTO_mem_ctrl, "0"),
        Replaced("CRYPTO_num_locks", CRYPTO_num_locks, "1"),
        Replaced("CRYPTO_set_id_callback", CRYPTO_set_id_callback, "nothing"),
        Replaced("CRYPTO_set_locking_callback", CRYPTO_set_locking_callback, "nothing"),
        Replaced("OPENSSL_add_all_algorithms_noconf", OPENSSL_add_all_algorithms_noconf,
                 "OPENSSL_init_crypto(ciphers, digests, no configuration)"),
        Replaced("OpenSSLDie", OpenSSLDie, "OPENSSL_die"),
        Replaced("OpenSSL_add_all_ciphers", OpenSSL_add_all_ciphers,
                 "OPENSSL_init_crypto(ciphers)"),
        Replaced("OpenSSL_add_all_digests", OpenSSL_add_all_digests,
                 "OPENSSL_init_crypto(digests)"),
        Renamed("SSLeay", "OpenSSL_version_num"),
        Renamed("SSLeay_version", "OpenSSL_version"),
        Replaced("FIPS_mode", FIPS_mode, "EVP_default_properties_is_fips_enabled"),
        Replaced("FIPS_mode_set", FIPS_mode_set,
                 "load the fips provider, EVP_default_properties_enable_fips"),
        Replaced("ERR_free_strings", Nothing, "nothing"),
        Replaced("ERR_load_crypto_strings", ERR_load_crypto_strings,
                 "OPENSSL_init_crypto(strings)"),
        Replaced("ERR_put_error", ERR_put_error, "ERR_new, ERR_set_debug, ERR_set_error"),
        Replaced("BUF_memdup", BUF_memdup, "CRYPTO_memdup"),
        Replaced("BUF_strdup", BUF_strdup, "CRYPTO_strdup"),
        Renamed("BUF_strlcat", "OPENSSL_strlcat"),
        Replaced("BUF_strndup", BUF_strndup, "CRYPTO_strndup"),
        Replaced("asn1_add_error", asn1_add_error, "nothing"),
        Replaced("asn1_const_Finish", asn1_const_Finish, "0 (unavailable)"),
        Replaced("asn1_GetSequence", asn1_GetSequence, "0 (unavailable)"),
        Replaced("OBJ_cleanup", Nothing, "nothing"),
        Renamed("sk_delete_ptr", "OPENSSL_sk_delete_ptr"),
        Renamed("sk_dup", "OPENSSL_sk_dup"),
        Renamed("sk_find", "OPENSSL_sk_find"),
        Renamed("sk_free", "OPENSSL_sk_free"),
        Renamed("sk_new", "OPENSSL_sk_new"),
        Renamed("sk_new_null", "OPENSSL_sk_new_null"),
        Renamed("sk_num", "OPENSSL_sk_num"),
        Renamed("sk_pop", "OPENSSL_sk_pop"),
        Renamed("sk_pop_free", "OPENSSL_sk_pop_free"),
        Renamed("sk_push", "OPENSSL_sk_push"),
        Renamed("sk_set", "OPENSSL_sk_set"),
        Renamed("sk_set_cmp_func", "OPENSSL_sk_set_cmp_func"),
        Renamed("sk_shift", "OPENSSL_sk_shift"),
        Renamed("sk_sort", "OPENSSL_sk_sort"),
        Renamed("sk_unshift", "OPENSSL_sk_unshift"),
        Renamed("sk_value", "OPENSSL_sk_value"),
        Renamed("sk_zero", "OPENSSL_sk_zero"),
        Renamed("lh_delete", "OPENSSL_LH_delete"),
        Renamed("lh_doall_arg", "OPENSSL_LH_doall_arg"),
        Renamed("lh_free", "OPENSSL_LH_free"),
        Renamed("lh_insert", "OPENSSL_LH_insert"),
        Renamed("lh_new", "OPENSSL_LH_new"),
        Renamed("lh_num_items", "OPENSSL_LH_num_items"),
        Renamed("lh_retrieve", "OPENSSL_LH_retrieve"),
        Replaced("pqueue_find", pqueue_find, "null (unavailable)"),
        Replaced("pqueue_free", pqueue_free, "nothing (unavailable)"),
        Replaced("pqueue_insert", pqueue_insert, "null (unavailable)"),
        Replaced("pqueue_iterator", pqueue_iterator, "null (unavailable)"),
        Replaced("pqueue_new", pqueue_new, "null (unavailable)"),
        Replaced("pqueue_next", pqueue_next, "null (unavailable)"),
        Replaced("pqueue_peek", pqueue_peek, "null (unavailable)"),
        Replaced("pqueue_pop", pqueue_pop, "null (unavailable)"),
        Replaced("pqueue_size", pqueue_size, "0 (unavailable)"),
        Replaced("pitem_free", pitem_free, "nothing (unavailable)"),
        Replaced("pitem_new", pitem_new, "null (unavailable)"),
        Replaced("EVP_cleanup", Nothing, "nothing"),
        Renamed("EVP_dss1", "EVP_sha1"),
        Renamed("EVP_ecdsa", "EVP_sha1"),
        Replaced("EVP_idea_cbc", EVP_idea_cbc, "null (not built)"),
        Renamed("EVP_MD_block_size", "EVP_MD_get_block_size"),
        Renamed("EVP_MD_CTX_cleanup", "EVP_MD_CTX_reset"),
        Renamed("EVP_MD_CTX_create", "EVP_MD_CTX_new"),
        Renamed("EVP_MD_CTX_destroy", "EVP_MD_CTX_free"),
        Replaced("EVP_MD_CTX_init", EVP_MD_CTX_init, "EVP_MD_CTX_reset"),
        Renamed("EVP_MD_size", "EVP_MD_get_size"),
        Renamed("EVP_MD_type", "EVP_MD_get_type"),
        Renamed("EVP_CIPHER_block_size", "EVP_CIPHER_get_block_size"),
        Renamed("EVP_CIPHER_CTX_cleanup", "EVP_CIPHER_CTX_reset"),
        Replaced("EVP_CIPHER_CTX_flags", EVP_CIPHER_CTX_flags,
                 "EVP_CIPHER_get_flags of EVP_CIPHER_CTX_get0_cipher"),
        Replaced("EVP_CIPHER_CTX_init", EVP_CIPHER_CTX_init, "EVP_CIPHER_CTX_reset"),
        Renamed("EVP_CIPHER_CTX_iv_length", "EVP_CIPHER_CTX_get_iv_length"),
        Renamed("EVP_CIPHER_CTX_key_length", "EVP_CIPHER_CTX_get_key_length"),
        Renamed("EVP_CIPHER_flags", "EVP_CIPHER_get_flags"),
        Renamed("EVP_CIPHER_iv_length", "EVP_CIPHER_get_iv_length"),
        Renamed("EVP_CIPHER_key_length", "EVP_CIPHER_get_key_length"),
        Renamed("EVP_PKEY_bits", "EVP_PKEY_get_bits"),
        Renamed("EVP_PKEY_id", "EVP_PKEY_get_id"),
        Renamed("EVP_PKEY_size", "EVP_PKEY_get_size"),
        Replaced("HMAC_CTX_cleanup", HMAC_CTX_reset_void, "HMAC_CTX_reset"),
        Replaced("HMAC_CTX_init", HMAC_CTX_reset_void, "HMAC_CTX_reset"),
        Replaced("AES_ctr128_encrypt", AES_ctr128_encrypt,
                 "CRYPTO_ctr128_encrypt with AES_encrypt"),
        Replaced("RAND_egd", RAND_egd, "-1 (no daemon)"),
        Replaced("ENGINE_cleanup", Nothing, "nothing"),
        Renamed("X509_set_notAfter", "X509_set1_notAfter"),
        Renamed("X509_set_notBefore", "X509_set1_notBefore"),
        Renamed("X509_CRL_set_lastUpdate", "X509_CRL_set1_lastUpdate"),
        Renamed("X509_STORE_CTX_get_chain", "X509_STORE_CTX_get0_chain"),
        Replaced("X509_STORE_CTX_get_ex_new_index", X509_STORE_CTX_get_ex_new_index,
                 "CRYPTO_get_ex_new_index of verification contexts"),
        Replaced("CONF_modules_free", Nothing, "nothing"),
        Replaced("d2i_ASN1_SET", StandIn_d2i_ASN1_SET, "the binding's SET OF reader"),
        Replaced("i2d_ASN1_SET", StandIn_i2d_ASN1_SET, "the binding's SET OF writer"),
    };
    // Taken from the array itself, so a new row needs no other change.
    count = sizeof table / sizeof table[0];
    return table;
}

const CryptoNameMapping* Find(const char* name) {
    // A linear search with exact, case-sensitive comparison: "SSLeay" does not match the row
    // "SSLeay_version". The lookup comes here only for names the library lacks. If a name had two
    // rows the first would win.
    for (const CryptoNameMapping& mapping : CryptoNameMappings())
        if (std::strcmp(mapping.name, name) == 0) return &mapping;
    return nullptr;
}

// A stand-in is handed out only when every support function is there. Binding them all is
// cheaper to state than a list per stand-in, and a library that has the newer interface at all
// has every one of them. Nothing is kept from a library that lacks one, so the stand-ins of an
// earlier binding never call into it.
bool BindAllSupport(void* handle) {
    // Addresses are collected here first and published only when the set is complete, so a library
    // that fails halfway leaves supportAddresses untouched.
    void* found[supportCount];
    // Stops at the first missing name; the names after it are not looked up.
    for (std::size_t i = 0; i < supportCount; ++i)
        if (!(found[i] = dlsym(handle, supportNames[i]))) return false;
    // Each store pairs with the acquiring load in CryptoSupportAddress, so a thread that reads an
    // address also sees what was written before it was published.
    for (std::size_t i = 0; i < supportCount; ++i)
        supportAddresses[i].store(found[i], std::memory_order_release);
    return true;
}

} // namespace

const char* CryptoSupportName(CryptoSupport function) {
    // The enumerator must be one from the support list, as its value is used as an index without a
    // range check.
    return supportNames[static_cast<std::size_t>(function)];
}

// Answers null until a lookup has bound the support functions. Afterwards the address belongs to
// the library bound last and is usable only while that library stays loaded.
void* CryptoSupportAddress(CryptoSupport function) {
    return supportAddresses[static_cast<std::size_t>(function)].load(std::memory_order_acquire);
}

// The span refers to the static table, so it may be kept for as long as the program runs.
std::span<const CryptoNameMapping> CryptoNameMappings() {
    std::size_t count = 0;
    const CryptoNameMapping* table = Table(count);
    return {table, count};
}

void* LookupCryptoFunction(void* handle, const char* name) {
    return CryptoFunctionLookup(handle)(name);
}

void* CryptoFunctionLookup::operator()(const char* name) {
    if (void* found = dlsym(handle_, name)) return found;
    const CryptoNameMapping* mapping = Find(name);
    // A name that is in neither the library nor the table cannot be bound, and null says so to the
    // caller.
    if (!mapping) return nullptr;
    if (mapping->newName) return dlsym(handle_, mapping->newName);
    return SupportBound() ? mapping->standIn : nullptr;
}

bool CryptoFunctionLookup::SupportBound() {
    // The library's exports do not change while it is loaded, so one answer holds for it.
    if (support_ == Support::unknown)
        support_ = BindAllSupport(handle_) ? Support::bound : Support::missing;
    return support_ == Support::bound;
}
