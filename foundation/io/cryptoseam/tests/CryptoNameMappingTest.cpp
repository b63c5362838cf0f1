// The names a newer library no longer exports: each mapping is needed (the library really lacks
// the old name), is bound (the new name or the stand-in's support is there), and the stand-ins do
// with the old signature what the old function did.
#include "foundation/io/cryptoseam/CryptoNameMapping.h"

#include "foundation/io/cryptoseam/CryptoLibrary.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

class CryptoNameMappingTest : public ::testing::Test {
protected:
    // The function bound to `name` of the older interface, as the type F.
    template <class F>
    F Bound(const char* name) const {
        const auto names = CryptoLibrary::Names();
        const auto found = std::find_if(names.begin(), names.end(), [name](const char* candidate) {
            return std::strcmp(candidate, name) == 0;
        });
        if (found == names.end()) ADD_FAILURE() << name << " is not a bound name";
        return reinterpret_cast<F>(
            library_.Address(static_cast<std::size_t>(found - names.begin())));
    }

    const CryptoFunctions& crypto() const { return library_.Functions(); }

    // The reason of the oldest queued error; the queue is emptied.
    std::string TakeReason() const {
        const unsigned long code = crypto().ERR_get_error();
        const char* reason = code ? crypto().ERR_reason_error_string(code) : nullptr;
        crypto().ERR_clear_error();
        return reason ? reason : (code ? "(code without reason)" : "");
    }

    CryptoLibrary library_{CryptoLibrary::defaultPath};
};

TEST_F(CryptoNameMappingTest, EveryMappingIsNeededBoundAndNamedOnce) {
    void* handle = dlopen(CryptoLibrary::defaultPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    const auto names = CryptoLibrary::Names();
    const std::set<std::string> boundNames(names.begin(), names.end());
    std::set<std::string> seen;
    for (const CryptoNameMapping& mapping : CryptoNameMappings()) {
        SCOPED_TRACE(mapping.name);
        EXPECT_TRUE(seen.insert(mapping.name).second) << "mapped twice";
        EXPECT_TRUE(boundNames.count(mapping.name)) << "mapping of a name that is never bound";
        EXPECT_NE(mapping.newName == nullptr, mapping.standIn == nullptr);
        EXPECT_EQ(dlsym(handle, mapping.name), nullptr) << "the library still exports it";
        if (mapping.newName) {
            EXPECT_NE(dlsym(handle, mapping.newName), nullptr);
        }
        EXPECT_NE(LookupCryptoFunction(handle, mapping.name), nullptr);
    }
    // A name neither exported nor mapped stays unbound.
    EXPECT_EQ(LookupCryptoFunction(handle, "no_such_crypto_function"), nullptr);
    dlclose(handle);
}

// One lookup object over many names answers as a fresh LookupCryptoFunction for each: for every
// mapped name, every listed name and an unknown one, in a library with the newer interface and
// in one without any crypto function (where no stand-in may be handed out, however often asked).
TEST_F(CryptoNameMappingTest, ALookupOfManyNamesAnswersAsSingleLookups) {
    std::vector<const char*> names;
    for (const CryptoNameMapping& mapping : CryptoNameMappings())
        names.push_back(mapping.name);
    for (const char* name : CryptoLibrary::Names())
        names.push_back(name);
    names.push_back("no_such_crypto_function");
    for (const char* file : {CryptoLibrary::defaultPath, "libc.so.6"}) {
        SCOPED_TRACE(file);
        void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr);
        CryptoFunctionLookup lookup(handle);
        std::size_t found = 0;
        for (const char* name : names) {
            void* address = lookup(name);
            EXPECT_EQ(address, LookupCryptoFunction(handle, name)) << name;
            found += address != nullptr;
        }
        if (std::strcmp(file, "libc.so.6") == 0)
            EXPECT_EQ(found, 0u);
        else
            EXPECT_EQ(found, names.size() - 1);
        dlclose(handle);
    }
}

TEST_F(CryptoNameMappingTest, RenamedAccessorsAnswerForTheirObjects) {
    struct Case {
        const char* name;
        int expected;
    };
    const EVP_MD* sha256 = crypto().EVP_sha256();
    for (const Case& c :
         {Case{"EVP_MD_size", 32}, Case{"EVP_MD_block_size", 64}, Case{"EVP_MD_type", 672}}) {
        EXPECT_EQ(Bound<int (*)(const EVP_MD*)>(c.name)(sha256), c.expected) << c.name;
    }
    // The old DSA and ECDSA digests are SHA-1.
    EXPECT_EQ(Bound<const EVP_MD* (*)()>("EVP_dss1")(), crypto().EVP_sha1());
    EXPECT_EQ(Bound<const EVP_MD* (*)()>("EVP_ecdsa")(), crypto().EVP_sha1());
    EXPECT_EQ(Bound<unsigned long (*)()>("SSLeay")() >> 28, 3u);
}

TEST_F(CryptoNameMappingTest, LockingIsTheLibrarysOwn) {
    EXPECT_EQ(crypto().CRYPTO_num_locks(), 1);
    crypto().CRYPTO_set_locking_callback([](int, int, const char*, int) { ADD_FAILURE(); });
    crypto().CRYPTO_set_id_callback([]() -> unsigned long { return 0; });
    EXPECT_EQ(Bound<CryptoLockingCallback* (*)()>("CRYPTO_get_locking_callback")(), nullptr);
    EXPECT_EQ(Bound<CryptoIDCallback* (*)()>("CRYPTO_get_id_callback")(), nullptr);
    // Reference counts still change atomically, and the call answers the new value.
    int references = 1;
    auto addLock = Bound<int (*)(int*, int, int, const char*, int)>("CRYPTO_add_lock");
    EXPECT_EQ(addLock(&references, 1, 3, __FILE__, __LINE__), 2);
    EXPECT_EQ(addLock(&references, -2, 3, __FILE__, __LINE__), 0);
    EXPECT_EQ(references, 0);
}

TEST_F(CryptoNameMappingTest, FIPSModeNeedsTheFIPSProvider) {
    crypto().ERR_clear_error();
    ASSERT_EQ(crypto().FIPS_mode(), 0);
    if (crypto().FIPS_mode_set(1) == 1) {
        crypto().FIPS_mode_set(0);
        GTEST_SKIP() << "this machine has a FIPS provider";
    }
    // Refused, with the library's reasons queued, and still not in FIPS mode.
    EXPECT_NE(crypto().ERR_peek_error(), 0u);
    crypto().ERR_clear_error();
    EXPECT_EQ(crypto().FIPS_mode(), 0);
    EXPECT_EQ(crypto().FIPS_mode_set(0), 1);
    EXPECT_EQ(crypto().FIPS_mode(), 0);
    // The refused attempt leaves the library's ordinary algorithms in place.
    unsigned char bytes[8] = {};
    EXPECT_EQ(crypto().RAND_bytes(bytes, sizeof bytes), 1);
    EXPECT_EQ(crypto().EVP_MD_type(crypto().EVP_sha256()), 672);
}

TEST_F(CryptoNameMappingTest, PutErrorQueuesAReasonTheQueueReportsBack) {
    crypto().ERR_clear_error();
    // Library 13 (ASN.1), reason 168: "wrong tag".
    crypto().ERR_put_error(13, 0, 168, __FILE__, __LINE__);
    EXPECT_EQ(TakeReason(), "wrong tag");
    EXPECT_EQ(crypto().ERR_get_error(), 0u);
}

TEST_F(CryptoNameMappingTest, BufferCopiesAreTheLibrarysAllocations) {
    auto strdup = Bound<char* (*)(const char*)>("BUF_strdup");
    auto strndup = Bound<char* (*)(const char*, std::size_t)>("BUF_strndup");
    auto memdup = Bound<void* (*)(const void*, std::size_t)>("BUF_memdup");
    auto strlcat = Bound<std::size_t (*)(char*, const char*, std::size_t)>("BUF_strlcat");
    char* copy = strdup("certificate");
    char* prefix = strndup("certificate", 4);
    void* bytes = memdup("a\0b", 3);
    ASSERT_TRUE(copy && prefix && bytes);
    EXPECT_STREQ(copy, "certificate");
    EXPECT_STREQ(prefix, "cert");
    EXPECT_EQ(std::memcmp(bytes, "a\0b", 3), 0);
    char buffer[8] = "ab";
    // Bounded by the whole buffer size, and answers the length it tried to make.
    EXPECT_EQ(strlcat(buffer, "cdefghij", sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "abcdefg");
    for (void* allocation : {static_cast<void*>(copy), static_cast<void*>(prefix), bytes})
        crypto().CRYPTO_free(allocation, __FILE__, __LINE__);
}

TEST_F(CryptoNameMappingTest, CounterModeEncryptsTheStandardVector) {
    // AES-128 in counter mode, the first block of the published example.
    const unsigned char key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                   0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    unsigned char counter[16] = {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7,
                                 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};
    const unsigned char plain[16] = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                     0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
    const unsigned char expected[16] = {0x87, 0x4d, 0x61, 0x91, 0xb6, 0x20, 0xe3, 0x26,
                                        0x1b, 0xef, 0x68, 0x64, 0x99, 0x0d, 0xb6, 0xce};
    alignas(16) unsigned char aesKey[512] = {};
    auto setKey = Bound<int (*)(const unsigned char*, int, AES_KEY*)>("AES_set_encrypt_key");
    ASSERT_EQ(setKey(key, 128, reinterpret_cast<AES_KEY*>(aesKey)), 0);
    unsigned char counterBlock[16] = {};
    unsigned int used = 0;
    unsigned char out[16] = {};
    Bound<void (*)(const unsigned char*, unsigned char*, std::size_t, const AES_KEY*,
                   unsigned char*, unsigned char*, unsigned int*)>("AES_ctr128_encrypt")(
        plain, out, sizeof plain, reinterpret_cast<const AES_KEY*>(aesKey), counter, counterBlock,
        &used);
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(counter[15], 0x00); // the counter moved on by one block
    EXPECT_EQ(counter[14], 0xff);
}

TEST_F(CryptoNameMappingTest, UnavailableFunctionsAnswerTheirFailureValue) {
    EXPECT_EQ(Bound<pqueue (*)()>("pqueue_new")(), nullptr);
    EXPECT_EQ(Bound<const EVP_CIPHER* (*)()>("EVP_idea_cbc")(), nullptr);
    EXPECT_EQ(Bound<int (*)(const char*)>("RAND_egd")("/nonexistent/egd-pool"), -1);
    using ExData = void (*)();
    auto newIndex =
        Bound<int (*)(long, void*, ExData, ExData, ExData)>("X509_STORE_CTX_get_ex_new_index");
    const int first = newIndex(0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GE(first, 0);
    EXPECT_GT(newIndex(0, nullptr, nullptr, nullptr, nullptr), first);
}

} // namespace
