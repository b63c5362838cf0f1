/*
 * Checks the agent's answer to the companion's handshake, first through the trust object alone and
 * then through a whole A2AThread. The fixture loads keys, certificates and a valid signed request
 * from the test authority; a test alters one part, runs the answer and reads the payload bytes,
 * the session key and the collected log lines. The channel test builds the request byte by byte,
 * hands it to ReadHandler without starting the thread, and then lets a second A2AThread play the
 * companion. The last test compares the signature format with the openssl command. OpenSSL calls
 * go through Crypto(), and owned objects are freed by the deleters below.
 */
#include "agent/net/a2a/A2ACertificateTrust.h"

#include "agent/crypto/CryptoInitialisationState.h"

#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A named namespace: the unity build puts this file beside the other channel tests.
namespace A2ACertificateTrustTesting {

// Deleters are types rather than function pointers, because the free functions are reached through
// Crypto() when the object dies, and the smart pointer stays the size of a plain one.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { Crypto().EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
struct CertificateFree {
    void operator()(X509* certificate) const { Crypto().X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, CertificateFree>;
struct StoreFree {
    void operator()(X509_STORE* store) const { Crypto().X509_STORE_free(store); }
};
using Store = std::unique_ptr<X509_STORE, StoreFree>;
struct BioFree {
    void operator()(BIO* bio) const { Crypto().BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

std::vector<std::uint8_t> Sha256(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> digest(32);
    unsigned int digestSize = 0;
    Crypto().EVP_Digest(data, size, digest.data(), &digestSize, Crypto().EVP_sha256(), nullptr);
    return digest;
}

// The memory BIO reads the text in place without copying it, so `pem` is declared first and
// outlives `bio`. With -1 the length is taken up to the terminating zero. A text holding no
// private key gives a null Key.
Key ReadKey(const std::string& role) {
    const std::string pem = Testing::ReadTestCAFile(role + ".key");
    Bio bio(Crypto().BIO_new_mem_buf(pem.data(), -1));
    return Key(Crypto().PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

Certificate ReadCertificate(const std::string& role) {
    const std::string pem = Testing::ReadTestCAFile(role + ".pem");
    Bio bio(Crypto().BIO_new_mem_buf(pem.data(), -1));
    return Certificate(Crypto().PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// Adding a certificate makes the store take its own reference, so the local one can be freed at
// the end of each round.
Store StoreOf(const std::vector<std::string>& roles) {
    Store store(Crypto().X509_STORE_new());
    for (const std::string& role : roles) {
        Certificate certificate = ReadCertificate(role);
        Crypto().X509_STORE_add_cert(store.get(), certificate.get());
    }
    return store;
}

// Hands out the same material at each call in place of reading it anew, and counts the calls. The
// pointers in the material are borrowed: the fixture, or the test that replaced one, owns the
// objects and has to keep them alive during the answer.
class FixedSource : public A2ATrustMaterialSource {
public:
    const A2ATrustMaterial& Reload(const std::function<void(const std::string&)>&) override {
        ++reloads;
        return material;
    }
    A2ATrustMaterial material;
    int reloads = 0;
};

// Copies instead of casting, since a field behind variable-length data may lie at an unaligned
// address. The value is in host byte order, as the versions are appended in Run().
std::uint16_t Half(const std::uint8_t* at) {
    std::uint16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Holds one complete handshake that passes, so that a test changes just the part it is about.
// SetUp() is also called again by the failure table to undo the previous case; it renews the
// material and the request but leaves `lines`, `sessionKey` and the reload count as they are.
struct TrustFixture : ::testing::Test {
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        store = StoreOf({"root", "registrar", "owner"});
        root = ReadCertificate("root");
        agentKey = ReadKey("peer");
        source.material.store = store.get();
        source.material.root = root.get();
        source.material.privateKey = agentKey.get();
        source.material.certChain = Testing::ReadTestCAFile("peer-chain.pem");
        // Belongs to the client-id certificate, the last one in the chain built below. The same
        // key signs the request and later opens the sealed session key, so key and chain have to
        // be changed together.
        companionKey = ReadKey("companion-client-id");
        // The identities are what follows the prefixes of the common names, space included.
        request.productId = " Test";
        request.clientId = " 12345";
        request.signedBytes = Bytes("a2am and the rest of the request up to the signature");
        request.signature = A2ASign(companionKey.get(), request.signedBytes);
        request.chain = Testing::ReadTestCAFile("companion-product.pem") +
                        Testing::ReadTestCAFile("companion-client-id.pem");
    }

    // Appends the two versions first, as Answer() expects them to be there and adds only what
    // follows. They take 4 bytes, which is why the tests look for the sealed key's length at
    // payload offset 4. A new buffer for each run keeps an earlier answer out of the offsets.
    bool Run() {
        response = A2AMessageBuffer(2048);
        const std::uint16_t versions[2] = {2, 2};
        response.Append(versions, sizeof versions);
        A2ACertificateTrust trust(source);
        return trust.Answer(request, response, sessionKey,
                            [this](const std::string& line) { lines += line + "\n"; });
    }

    Store store;
    Certificate root;
    Key agentKey;
    Key companionKey;
    FixedSource source;
    A2AHandshakeRequest request;
    A2AMessageBuffer response{32};
    std::vector<std::uint8_t> sessionKey;
    std::string lines;
};

// Walks the payload with `at`: versions, sealed key length, sealed key, signature length,
// signature, chain. With a sealed key of 256 bytes, for example, the key starts at 6, the
// signature length is at 262 and the signature starts at 264.
TEST_F(TrustFixture, AClientIdChainPassesAndTheAnswerCarriesTheKeyTheSignatureAndTheChain) {
    ASSERT_TRUE(Run()) << lines;
    EXPECT_EQ(source.reloads, 1);
    EXPECT_NE(lines.find("A2AThread: Cert to verify: CN=Client ID: 12345 (client ID)"),
              std::string::npos);
    EXPECT_NE(lines.find("A2AThread: Client ID matches"), std::string::npos);
    EXPECT_NE(lines.find("A2AThread: Product ID matches"), std::string::npos);
    EXPECT_NE(lines.find("A2AThread: data is properly signed"), std::string::npos);
    ASSERT_EQ(sessionKey.size(), 32u);

    const std::uint8_t* payload = response.Payload();
    const std::size_t size = response.PayloadSize();
    std::size_t at = 4;
    const std::uint16_t sealedSize = Half(payload + at);
    at += 2;
    // An RSA ciphertext is as long as the key's modulus, whatever the length of the text inside.
    ASSERT_EQ(sealedSize, Crypto().EVP_PKEY_size(companionKey.get()));
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> open(
        Crypto().EVP_PKEY_CTX_new(companionKey.get(), nullptr),
        [](EVP_PKEY_CTX* c) { Crypto().EVP_PKEY_CTX_free(c); });
    ASSERT_EQ(Crypto().EVP_PKEY_decrypt_init(open.get()), 1);
    // PKCS#1 v1.5 padding: the RSA key type, the padding control, padding 1.
    ASSERT_GT(Crypto().EVP_PKEY_CTX_ctrl(open.get(), 6, -1, 0x1001, 1, nullptr), 0);
    // The buffer has room for a whole modulus, as the plain length is known only after decryption;
    // `openedSize` then cuts it down to the 32 bytes of the session key.
    std::vector<std::uint8_t> opened(sealedSize);
    std::size_t openedSize = opened.size();
    ASSERT_EQ(
        Crypto().EVP_PKEY_decrypt(open.get(), opened.data(), &openedSize, payload + at, sealedSize),
        1);
    opened.resize(openedSize);
    EXPECT_EQ(opened, sessionKey);
    at += sealedSize;

    // The signature covers the SHA-256 of everything before its length field, the versions and the
    // sealed key included, so `at` must still point just behind the sealed key here.
    const std::vector<std::uint8_t> digest = Sha256(payload, at);
    const std::uint16_t signatureSize = Half(payload + at);
    ASSERT_EQ(signatureSize, Crypto().EVP_PKEY_size(agentKey.get()));
    const std::vector<std::uint8_t> signature(payload + at + 2, payload + at + 2 + signatureSize);
    EXPECT_TRUE(A2AVerify(agentKey.get(), digest.data(), digest.size(), signature));
    at += 2 + signatureSize;
    // The chain has no length field of its own; it runs to the end of the payload.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload) + at, size - at),
              source.material.certChain);
}

// With the product certificate last, its key signs the request and the client id is compared with
// nothing. Without a private key the answer still succeeds, but its signature length is 0; that
// field lies behind the versions, the key length and the sealed key.
TEST_F(TrustFixture, AProductCertificateLastPassesAndNoPrivateKeyAnswersUnsigned) {
    companionKey = ReadKey("companion-product");
    request.signature = A2ASign(companionKey.get(), request.signedBytes);
    request.chain = Testing::ReadTestCAFile("companion-product.pem");
    request.clientId = "anything: no client-id certificate to compare with";
    source.material.privateKey = nullptr;
    ASSERT_TRUE(Run()) << lines;
    EXPECT_NE(lines.find("(product)"), std::string::npos);
    EXPECT_NE(lines.find("A2AThread: no private key specified, can't sign response"),
              std::string::npos);
    const std::size_t at =
        4 + 2 + static_cast<std::size_t>(Crypto().EVP_PKEY_size(companionKey.get()));
    EXPECT_EQ(Half(response.Payload() + at), 0);
}

// Each case starts from the valid handshake and spoils one thing. Changing an identity leaves
// `signedBytes` and the signature intact, so the identity check alone can refuse it.
TEST_F(TrustFixture, EveryFailedCheckOpensNoSessionAndSaysWhy) {
    // Declared before the table because the cases capture them by reference, and the material
    // borrows the foreign store as a bare pointer until the next SetUp().
    const Store foreign = StoreOf({"foreign-root"});
    const Key otherKey = ReadKey("peer");
    struct Case {
        const char* name;
        std::function<void(TrustFixture&)> change;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no store", [](TrustFixture& f) { f.source.material.store = nullptr; },
         "A2AThread: no cert store"},
        {"no chain", [](TrustFixture& f) { f.request.chain.clear(); },
         "A2AThread: invalid BIO length"},
        {"not PEM", [](TrustFixture& f) { f.request.chain = "garbage"; },
         "A2AThread: Invalid Certificate"},
        {"another kind of certificate",
         [](TrustFixture& f) { f.request.chain = Testing::ReadTestCAFile("peer.pem"); },
         "A2AThread: Invalid Certificate"},
        {"another deployment",
         [&foreign](TrustFixture& f) { f.source.material.store = foreign.get(); },
         "A2AThread: Certificate verification failed: "},
        {"client id", [](TrustFixture& f) { f.request.clientId = "12346"; },
         "A2AThread: Client ID mismatch; supplied with \"12346\" but cert has \" 12345\""},
        {"product id differing in case", [](TrustFixture& f) { f.request.productId = " test"; },
         "A2AThread: Product ID mismatch; supplied with \" test\" but cert has \" Test\""},
        {"client id without its product certificate",
         [](TrustFixture& f) {
             f.request.chain = Testing::ReadTestCAFile("companion-client-id.pem");
         },
         "A2AThread: No Product Certificate"},
        {"signed by another key",
         [&otherKey](TrustFixture& f) {
             // A valid signature over the right bytes, but by a key that is not in the chain. The
             // expected line counts the 52 characters of the fixture's signed text and the 256
             // bytes of a 2048-bit RSA signature.
             f.request.signature = A2ASign(otherKey.get(), f.request.signedBytes);
         },
         "A2AThread: data failed signature check, data len: 52, sig_len: 256"},
        {"signed bytes changed", [](TrustFixture& f) { f.request.signedBytes.back() ^= 1; },
         "A2AThread: data failed signature check"},
        {"no signature", [](TrustFixture& f) { f.request.signature.clear(); },
         "A2AThread: data failed signature check"},
    };
    for (const Case& c : cases) {
        // Must come before the change, to undo the previous case. The log and the key are cleared
        // separately, or a line or key left from an earlier round would decide the checks.
        SetUp();
        c.change(*this);
        lines.clear();
        sessionKey.clear();
        EXPECT_FALSE(Run()) << c.name;
        EXPECT_NE(lines.find(c.expected), std::string::npos) << c.name << "\n" << lines;
        // A refused companion must not leave a drawn key behind.
        EXPECT_TRUE(sessionKey.empty()) << c.name;
    }
}

// The agent's side of the channel answering a real handshake: a captured endpoint, no thread.
class CapturingEndpoint : public UnixPlatform::A2AIpcServer {
public:
    // Keeps a copy of each write as an element of its own, so a test can count the messages, and
    // reports success so that the handler goes on as if the companion had received it.
    UnixPlatform::A2AResultStatus Write(const std::uint8_t* data, std::size_t size) override {
        written.emplace_back(data, data + size);
        return UnixPlatform::ResultSuccess;
    }
    std::vector<std::vector<std::uint8_t>> written;
};

// The type of the value decides how many bytes are written, so callers spell it out: a plain 1
// would add four bytes where the field has two.
template <class T>
void Put(std::vector<std::uint8_t>& bytes, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// A signed 16-bit length followed by the characters, without a terminator; "x!Quarantine" becomes
// 2 + 12 bytes.
void PutText(std::vector<std::uint8_t>& bytes, const std::string& text) {
    Put(bytes, static_cast<std::int16_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The companion's handshake request, signed with `key`, as it travels (in clear).
std::vector<std::uint8_t> SignedRequest(EVP_PKEY* key, const std::string& productId,
                                        const std::string& chain) {
    std::vector<std::uint8_t> payload = {'a', '2', 'a', 'm'};
    // Offers versions 1 to 3. The agent implements 2 alone, so the common range in the answer is 2
    // to 2.
    Put(payload, std::uint16_t{1});
    Put(payload, std::uint16_t{3});
    Put(payload, std::uint32_t{7});
    Put(payload, std::uint32_t{0});
    Put(payload, std::uint16_t{2});
    Put(payload, std::uint16_t{0});
    PutText(payload, "x!Quarantine");
    PutText(payload, productId);
    PutText(payload, " 12345");
    // Signed before the signature's length is added, because the signed part ends just before that
    // field. Any field put in later would not be covered.
    const std::vector<std::uint8_t> signature = A2ASign(key, payload);
    Put(payload, static_cast<std::int16_t>(signature.size()));
    payload.insert(payload.end(), signature.begin(), signature.end());
    payload.insert(payload.end(), chain.begin(), chain.end());
    // Room for the 4-byte length and the 16-byte IV, which stays zero as this message is not
    // encrypted. Magic, sequence number and id follow, so the payload begins at offset 32.
    std::vector<std::uint8_t> message(20, 0);
    Put(message, std::uint32_t{0xbf0770bf});
    Put(message, std::uint32_t{1});
    Put(message, std::uint32_t{3});
    message.insert(message.end(), payload.begin(), payload.end());
    // The length counts the whole message, its own four bytes included, and so can be filled in
    // only at the end.
    const auto length = static_cast<std::uint32_t>(message.size());
    std::memcpy(message.data(), &length, 4);
    return message;
}

// The first round sends a correctly signed request with a product id that differs from the
// certificate's; the second sends the matching one and goes on to use the session. The endpoint
// and the trust are declared before the thread object, which holds pointers to them, and so
// outlive it.
TEST_F(TrustFixture, TheChannelOpensASessionUnderTheKeySealedForTheCompanionOnly) {
    const std::string chain = request.chain;
    for (const bool matching : {false, true}) {
        CapturingEndpoint endpoint;
        A2ACertificateTrust trust(source);
        A2AThread::Setup setup;
        setup.endpoint = &endpoint;
        setup.trust = &trust;
        lines.clear();
        A2AThread thread([this](const std::string& line) { lines += line + "\n"; }, setup);
        const std::vector<std::uint8_t> bytes =
            SignedRequest(companionKey.get(), matching ? " Test" : " Other", chain);
        if (!matching) {
            // Fail closed: nothing written, no session.
            EXPECT_EQ(thread.ReadHandler(bytes.data(), bytes.size()), -1);
            EXPECT_TRUE(endpoint.written.empty());
            EXPECT_FALSE(thread.IsSessionActive());
            EXPECT_NE(lines.find("A2AThread: Product ID mismatch"), std::string::npos) << lines;
            continue;
        }
        ASSERT_EQ(thread.ReadHandler(bytes.data(), bytes.size()), 0) << lines;
        ASSERT_EQ(endpoint.written.size(), 1u);
        ASSERT_TRUE(thread.IsSessionActive());
        const std::vector<std::uint8_t>& answer = endpoint.written[0];
        // In clear: zero IV, sequence 1, id 4, versions 2 and 2, then the sealed key.
        EXPECT_EQ(std::vector<std::uint8_t>(answer.begin() + 4, answer.begin() + 20),
                  std::vector<std::uint8_t>(16, 0));
        EXPECT_EQ(Half(answer.data() + 32), 2);
        EXPECT_EQ(Half(answer.data() + 34), 2);
        const std::uint16_t sealedSize = Half(answer.data() + 36);
        std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> open(
            Crypto().EVP_PKEY_CTX_new(companionKey.get(), nullptr),
            [](EVP_PKEY_CTX* c) { Crypto().EVP_PKEY_CTX_free(c); });
        ASSERT_EQ(Crypto().EVP_PKEY_decrypt_init(open.get()), 1);
        ASSERT_GT(Crypto().EVP_PKEY_CTX_ctrl(open.get(), 6, -1, 0x1001, 1, nullptr), 0);
        std::vector<std::uint8_t> key(sealedSize);
        std::size_t keySize = key.size();
        ASSERT_EQ(Crypto().EVP_PKEY_decrypt(open.get(), key.data(), &keySize, answer.data() + 38,
                                            sealedSize),
                  1);
        key.resize(keySize);
        ASSERT_EQ(key.size(), 32u);

        // The companion's next message, sealed under that key with sequence 2, is taken.
        struct Out : A2AChannelWriter {
            // Keeps only the latest message, which is enough for the single one sent here.
            bool Write(const std::uint8_t* data, std::size_t size) override {
                bytes.assign(data, data + size);
                return true;
            }
            std::vector<std::uint8_t> bytes;
        } out;
        // A second channel object plays the companion, its session filled in by hand. It must be
        // active, or the bytes would go out unencrypted, and `sendSequence` 1 makes the next
        // message number 2, the one expected after the request's 1.
        A2AThread sealer([](const std::string&) {}, &out);
        sealer.Session().active = true;
        sealer.Session().sessionKey = key;
        sealer.Session().sendSequence = 1;
        A2AMessageBuffer message;
        message.SetId(12);
        const std::string text = "hello";
        // A passthrough payload: a 32-bit value, the text's size and the text, here 4 + 4 + 5
        // bytes. The announced size may not exceed the data that follows, or the receiver refuses
        // the message.
        message.AppendValue(std::int32_t{0});
        message.AppendValue(static_cast<std::uint32_t>(text.size()));
        message.Append(text.data(), text.size());
        ASSERT_EQ(sealer.PackageAndSend(message), 0);
        EXPECT_EQ(thread.ReadHandler(out.bytes.data(), out.bytes.size()), 0) << lines;
        // The logged text proves that both ends hold the same key: "hello" comes out only if the
        // message was decrypted and its sequence number accepted.
        EXPECT_NE(lines.find("A2AThread: Async communication is unrecognizable: 'hello'"),
                  std::string::npos)
            << lines;
    }
}

// A file that cannot be opened gives an empty string, which then fails the comparison with the
// signature.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(A2ASignatureTest, TheDigestInfoAndTheSignatureAreThoseOfTheCommandLineTool) {
    const std::vector<std::uint8_t> digest =
        Sha256(reinterpret_cast<const std::uint8_t*>("abc"), 3);
    // The second byte counts what follows it: 12 more bytes of prefix and the 32 of the digest
    // make 44, or 0x2c.
    std::vector<std::uint8_t> expected = {0x30, 0x2c, 0x30, 0x08, 0x06, 0x04, 0x55,
                                          0x08, 0x01, 0x01, 0x05, 0x00, 0x04, 0x20};
    expected.insert(expected.end(), digest.begin(), digest.end());
    EXPECT_EQ(A2ADigestInfo(digest.data(), digest.size()), expected);
    // A long value takes the long form of the DER lengths.
    const std::vector<std::uint8_t> long_(200, 7);
    // 200 bytes need the length form 0x81 0xc8. The outer length is 10 + 3 + 200 = 213, or 0xd5,
    // and the inner header begins at 3 + 10 = 13.
    const std::vector<std::uint8_t> info = A2ADigestInfo(long_.data(), long_.size());
    EXPECT_EQ(std::vector<std::uint8_t>(info.begin(), info.begin() + 3),
              (std::vector<std::uint8_t>{0x30, 0x81, 0xd5}));
    EXPECT_EQ(std::vector<std::uint8_t>(info.begin() + 13, info.begin() + 16),
              (std::vector<std::uint8_t>{0x04, 0x81, 0xc8}));

    const Key key = ReadKey("companion-product");
    const std::vector<std::uint8_t> signature = A2ASign(key.get(), digest);
    Testing::TemporaryFolder folder;
    folder.WriteFile("info.bin", std::string(expected.begin(), expected.end()));
    // The tool gets the finished DigestInfo and adds only the PKCS#1 padding, so a match shows
    // that A2ASign wraps the given bytes as they are, without hashing them first. The test needs
    // openssl on the path.
    const std::string command = "openssl pkeyutl -sign -pkeyopt rsa_padding_mode:pkcs1 -inkey '" +
                                Testing::TestCAFile("companion-product", ".key") + "' -in '" +
                                folder.Child("info.bin") + "' -out '" + folder.Child("sig.bin") +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string golden = ReadFile(folder.Child("sig.bin"));
    // PKCS#1 v1.5 signatures contain nothing random, so the two can be compared byte for byte.
    EXPECT_EQ(std::string(signature.begin(), signature.end()), golden);
    EXPECT_TRUE(A2AVerify(key.get(), digest.data(), digest.size(), signature));
    std::vector<std::uint8_t> other = digest;
    other[0] ^= 1;
    EXPECT_FALSE(A2AVerify(key.get(), other.data(), other.size(), signature));
}

} // namespace A2ACertificateTrustTesting
