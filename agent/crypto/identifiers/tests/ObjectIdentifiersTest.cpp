// The private identifiers: their encodings and names, one registration per identifier however
// often (and from however many threads) it is asked for, a refused registration tried again, and
// the parent of the role identifiers registered before its children in a fresh process.
#include "agent/crypto/identifiers/ObjectIdentifiers.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The DER of an object: 06, its length, its content bytes.
std::string Encoding(const ASN1_OBJECT* object) {
    unsigned char buffer[32];
    unsigned char* at = buffer;
    const int length = object ? Crypto().i2d_ASN1_OBJECT(object, &at) : 0;
    return std::string(reinterpret_cast<const char*>(buffer), length > 0 ? length : 0);
}

std::string Arc(const std::string& more) {
    const std::string path = "\x2B\x06\x01\x04\x01\x81\xEE\x35";
    return std::string("\x06") + char(path.size() + more.size()) + path + more;
}

// The library's OBJ_add_object, counted and recorded; with `refuse` it fails without calling it.
struct AddRecorder {
    static inline std::mutex mutex;
    static inline int (*real)(const ASN1_OBJECT*) = nullptr;
    static inline std::vector<std::string> added;
    static inline bool refuse = false;

    static int Add(const ASN1_OBJECT* object) {
        std::lock_guard<std::mutex> lock(mutex);
        if (refuse) return 0;
        added.push_back(Encoding(object));
        return real(object);
    }

    static CryptoFunctions Functions() {
        CryptoFunctions functions = Crypto();
        real = functions.OBJ_add_object;
        added.clear();
        refuse = false;
        functions.OBJ_add_object = Add;
        return functions;
    }
};

struct Expected {
    int (*nid)();
    std::string encoding;
    const char* longName;
};

} // namespace

TEST(ObjectIdentifiersTest, EachIdentifierHasItsEncodingAndNames) {
    const Expected table[] = {
        {RightTarnelNID, Arc(""), "Tarnel"},
        {ZELIndirectRevocationNID, Arc("\x04"), "ZEL Indirect Revocation List"},
        {ZELActionAuthorizationNID, Arc("\x05"), "ZEL Action Authorized"},
        {ZELRoleNID, Arc("\x06"), "ZEL Role"},
        {ZELRoleCustomSiteOwnerNID, Arc("\x06\x01"), "ZEL Custom Site Owner"},
        {ZELRoleCustomSiteUserNID, Arc("\x06\x02"), "ZEL Custom Site User"},
        {TarnelSupportingCertificatesNID, Arc("\x07"), "ZEL CRL Supporting Certificates"},
        {ZELIntendedSiteNID, Arc("\x09"), "ZEL Intended Site"},
        {ZELClientCertificateVersionNID, Arc("\x0D"), "ZEL Client Certificate Version"},
    };
    for (const Expected& e : table) {
        const int nid = e.nid();
        EXPECT_GT(nid, 0) << e.longName;
        EXPECT_EQ(Encoding(Crypto().OBJ_nid2obj(nid)), e.encoding) << e.longName;
        EXPECT_STREQ(Crypto().OBJ_nid2ln(nid), e.longName);
    }
    EXPECT_EQ(Encoding(Crypto().OBJ_nid2obj(ZELIntendedSiteNID())),
              std::string("\x06\x09\x2B\x06\x01\x04\x01\x81\xEE\x35\x09", 11));
}

TEST(ObjectIdentifiersTest, ARecordAskedForTwiceIsAddedOnce) {
    const ScopedCryptoBinding binding(AddRecorder::Functions());
    unsigned char content[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xEE, 0x35, 0x7F, 0x01};
    // Kept for the process, as the identifier records are: the table remembers its address.
    static ASN1_OBJECT* record = Crypto().ASN1_OBJECT_create(
        Crypto().OBJ_new_nid(1), content, sizeof content, "zel test", "ZEL Test");
    ASSERT_NE(record, nullptr);
    const int first = AddObjectToOpenSSLTables(*record);
    EXPECT_EQ(AddObjectToOpenSSLTables(*record), first);
    EXPECT_EQ(AddRecorder::added.size(), 1u);
    // The identifier functions go through the same table.
    const int site = ZELIntendedSiteNID();
    const std::size_t afterFirst = AddRecorder::added.size();
    EXPECT_EQ(ZELIntendedSiteNID(), site);
    EXPECT_EQ(AddRecorder::added.size(), afterFirst);
    EXPECT_LE(afterFirst, 2u);
}

TEST(ObjectIdentifiersTest, ARefusedRecordIsTriedAgain) {
    const ScopedCryptoBinding binding(AddRecorder::Functions());
    unsigned char content[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xEE, 0x35, 0x7F, 0x02};
    // Kept for the process, as the identifier records are: the table remembers its address.
    static ASN1_OBJECT* record = Crypto().ASN1_OBJECT_create(
        Crypto().OBJ_new_nid(1), content, sizeof content, "zel retry", "ZEL Retry");
    ASSERT_NE(record, nullptr);
    AddRecorder::refuse = true;
    EXPECT_THROW(AddObjectToOpenSSLTables(*record), AddObjectToOpenSSLTablesFailed);
    AddRecorder::refuse = false;
    EXPECT_GT(AddObjectToOpenSSLTables(*record), 0);
    EXPECT_EQ(AddRecorder::added.size(), 1u);
}

namespace {

// The first identifier requests of a process: the parent role before the child, and one
// registration for eight threads asking at once. Ends the process: 0 when both hold.
[[noreturn]] void RegisterInAFreshProcess() {
    const ScopedCryptoBinding binding(AddRecorder::Functions());
    ZELRoleCustomSiteUserNID();
    const bool parentFirst =
        AddRecorder::added == std::vector<std::string>{Arc("\x06"), Arc("\x06\x02")};
    // Eight threads making the first call of one identifier at once.
    AddRecorder::added.clear();
    const int nid = [] {
        std::vector<int> nids(8);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&nids, i] { nids[i] = ZELClientCertificateVersionNID(); });
        for (std::thread& thread : threads)
            thread.join();
        for (int n : nids)
            if (n != nids[0]) return 0;
        return nids[0];
    }();
    const bool once = nid > 0 && AddRecorder::added.size() == 1;
    std::exit(parentFirst && once ? 0 : 1);
}

} // namespace

// In a process of its own: nothing is registered yet there.
TEST(ObjectIdentifiersTest, AFreshProcessRegistersTheParentRoleFirstAndEachIdentifierOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RegisterInAFreshProcess(), testing::ExitedWithCode(0), "");
}
