// Enveloped data written as a stream, for the test CA's encryption certificate: the bytes around
// the content, the chunking of the ciphertext for each size that matters, the recipients'
// order, what the crypto library's command-line tool decrypts, one Start and one end of the
// output per stream, a failing library call per step, and a gigabyte in bounded memory.
#include "agent/crypto/envelopes/encrypted/PKCS7Encryptor.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/streams/tests/Recorders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using StoreTesting::CAcertificate;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// One definite-length TLV at `at`: its tag, the start of its content and its content length.
struct Element {
    unsigned char tag = 0;
    std::size_t content = 0;
    std::size_t length = 0;
    std::size_t End() const { return content + length; }
};

Element Read(const std::string& der, std::size_t at) {
    Element element;
    element.tag = static_cast<unsigned char>(der.at(at));
    std::size_t length = static_cast<unsigned char>(der.at(at + 1));
    std::size_t next = at + 2;
    if (length & 0x80) {
        const std::size_t bytes = length & 0x7F;
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            length = (length << 8) | static_cast<unsigned char>(der.at(next++));
    }
    element.content = next;
    element.length = length;
    return element;
}

// The encrypted content's chunk lengths, and where the content ends (after its 00 00).
struct Content {
    std::vector<std::size_t> chunks;
    std::vector<std::string> heads;
    std::size_t end = 0;
};

class PKCS7EncryptorTest : public testing::Test {
protected:
    void SetUp() override { CryptoInitialisationState::The().MarkInitialized("libZELcrypto"); }

    const EVP_CIPHER* Cipher() const { return Crypto().EVP_aes_256_cbc(); }

    std::string EncryptFile(const std::string& plaintext, std::size_t piece = 1000) {
        std::string out;
        StringReceiver output(out);
        EncryptedFileWriter writer;
        DataReceiver& encrypting = writer(output, encryption.Get(), Cipher());
        encrypting.Start();
        for (std::size_t at = 0; at < plaintext.size(); at += piece)
            encrypting.Receive(ConstData(std::string_view(plaintext).substr(at, piece)));
        encrypting.ReceiveEnd();
        return out;
    }

    // Everything up to the encrypted content of an envelope at `at`; the content's first byte.
    std::size_t CheckHeader(const std::string& envelope, std::size_t at, int recipients) {
        EXPECT_EQ(Hex(envelope.substr(at, 19)),
                  "30 80 06 09 2A 86 48 86 F7 0D 01 07 03 A0 80 30 80 02 01");
        EXPECT_EQ(Hex(envelope.substr(at + 19, 1)), "00");
        const Element set = Read(envelope, at + 20);
        EXPECT_EQ(set.tag, 0x31);
        int count = 0;
        for (std::size_t element = set.content; element < set.End(); ++count)
            element = Read(envelope, element).End();
        EXPECT_EQ(count, recipients);
        std::size_t next = set.End();
        EXPECT_EQ(Hex(envelope.substr(next, 13)), "30 80 06 09 2A 86 48 86 F7 0D 01 07 01");
        next += 13;
        EXPECT_EQ(Hex(envelope.substr(next, 17)), "30 1D 06 09 60 86 48 01 65 03 04 01 2A 04 10 " +
                                                      Hex(envelope.substr(next + 15, 2)));
        next += 15 + 16;
        EXPECT_EQ(Hex(envelope.substr(next, 2)), "A0 80");
        return next + 2;
    }

    Content Chunks(const std::string& envelope, std::size_t at) {
        Content content;
        while (envelope.at(at) == 0x04) {
            const Element chunk = Read(envelope, at);
            content.chunks.push_back(chunk.length);
            content.heads.push_back(Hex(envelope.substr(at, chunk.content - at)));
            at = chunk.End();
        }
        content.end = at;
        return content;
    }

    // The serial numbers of the recipient infos, in their order.
    std::vector<std::string> RecipientSerials(const std::string& envelope) {
        const Element set = Read(envelope, 20);
        std::vector<std::string> serials;
        for (std::size_t at = set.content; at < set.End(); at = Read(envelope, at).End()) {
            const Element info = Read(envelope, at);
            const Element version = Read(envelope, info.content);
            const Element issuerAndSerial = Read(envelope, version.End());
            const Element issuer = Read(envelope, issuerAndSerial.content);
            const Element serial = Read(envelope, issuer.End());
            serials.push_back(Hex(envelope.substr(serial.content, serial.length)));
        }
        return serials;
    }

    std::string Decrypt(const std::string& envelope) {
        const std::string in = folder.WriteFile("envelope.der", envelope);
        const std::string out = folder.Child("plain");
        const std::string command = std::string(ZEL_OPENSSL) + " smime -decrypt -inform DER -in '" +
                                    in + "' -inkey '" + Testing::TestCAFile("encryption", ".key") +
                                    "' -recip '" + Testing::TestCAFile("encryption", ".pem") +
                                    "' -out '" + out + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream stream(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    Testing::TemporaryFolder folder;
    AutoX509 encryption = CAcertificate("encryption");
};

TEST_F(PKCS7EncryptorTest, TheFileIsTheSignatureThenTheEnvelopeWithFiveEndsOfContents) {
    const std::string file = EncryptFile("report text");
    EXPECT_EQ(Hex(file.substr(0, 8)), "23 23 53 45 30 30 31 00");
    EXPECT_EQ(EncryptedFileSignature().Size(), 8u);
    const std::string envelope = file.substr(8);
    const Content content = Chunks(envelope, CheckHeader(envelope, 0, 1));
    EXPECT_EQ(content.chunks, std::vector<std::size_t>{16});
    EXPECT_EQ(Hex(envelope.substr(content.end)), "00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(RecipientSerials(envelope), std::vector<std::string>{"09"});
}

TEST_F(PKCS7EncryptorTest, TheCiphertextIsCutIntoChunksOf1024BytesAndOneShortOne) {
    const struct {
        std::size_t plaintext;
        std::vector<std::size_t> chunks;
        std::string lastHead;
    } cases[] = {
        {0, {16}, "04 10"},
        {1, {16}, "04 10"},
        {1008, {1024}, "04 82 04 00"},
        {1023, {1024}, "04 82 04 00"},
        {1024, {1024, 16}, "04 10"},
        {1024 + 96, {1024, 112}, "04 70"},
        {1024 + 111, {1024, 112}, "04 70"},
        {1024 + 192, {1024, 208}, "04 81 D0"},
        {3 * 1024 + 5, {1024, 1024, 1024, 16}, "04 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plaintext);
        const std::string plaintext(c.plaintext, 'r');
        const std::string envelope = EncryptFile(plaintext, 333).substr(8);
        const Content content = Chunks(envelope, CheckHeader(envelope, 0, 1));
        EXPECT_EQ(content.chunks, c.chunks);
        EXPECT_EQ(content.heads.back(), c.lastHead);
        for (std::size_t i = 0; i + 1 < content.heads.size(); ++i)
            EXPECT_EQ(content.heads[i], "04 82 04 00");
        EXPECT_EQ(envelope.size(), content.end + 10);
    }
}

TEST_F(PKCS7EncryptorTest, TheCommandLineToolDecryptsTheEnvelopeBehindTheSignature) {
    std::string text;
    for (int line = 0; text.size() < 70000; ++line)
        text += "Line " + std::to_string(line) + " of the report\r\n";
    for (const std::string& plaintext :
         {std::string(), std::string("x"), std::string(1023, 'a'), std::string(1024, 'b'), text}) {
        SCOPED_TRACE(plaintext.size());
        EXPECT_EQ(Decrypt(EncryptFile(plaintext, 777).substr(8)), plaintext);
    }
}

TEST_F(PKCS7EncryptorTest, RecipientsAreWrittenInTheOrderGivenAndEachStreamHasItsOwnKey) {
    const AutoX509 owner = CAcertificate("owner");
    for (bool encryptionFirst : {true, false}) {
        AutoX509Stack recipients = CreateX509Stack();
        PushX509(recipients, encryptionFirst ? encryption.Get() : owner.Get());
        PushX509(recipients, encryptionFirst ? owner.Get() : encryption.Get());
        std::string out;
        StringReceiver output(out);
        PKCS7Encryptor encryptor;
        StartReceiveAndEnd(encryptor(output, recipients.Get(), Cipher()), ConstData("same"));
        EXPECT_EQ(Hex(out.substr(0, 2)), "30 80");
        CheckHeader(out, 0, 2);
        const std::vector<std::string> expected = encryptionFirst
                                                      ? std::vector<std::string>{"09", "10 92"}
                                                      : std::vector<std::string>{"10 92", "09"};
        EXPECT_EQ(RecipientSerials(out), expected);
        EXPECT_EQ(Decrypt(out), "same");
        // The same encryptor again: a new key and IV, so other bytes for the same text.
        std::string again;
        StringReceiver second(again);
        StartReceiveAndEnd(encryptor(second, recipients.Get(), Cipher()), ConstData("same"));
        EXPECT_NE(again, out);
        EXPECT_EQ(Decrypt(again), "same");
    }
}

TEST_F(PKCS7EncryptorTest, TheOutputSeesOneStartAndOneEndPerStream) {
    RecordingDataReceiver recorder;
    EncryptedFileWriter writer;
    for (int stream = 0; stream < 2; ++stream) {
        recorder.events.clear();
        StartReceiveAndEnd(writer(recorder, encryption.Get(), Cipher()), ConstData("abc"));
        EXPECT_EQ(recorder.events.front(), "Start");
        EXPECT_EQ(recorder.events.back(), "End");
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "Start"), 1);
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "End"), 1);
        EXPECT_EQ(Decrypt(recorder.Joined().substr(8)), "abc");
    }
}

TEST_F(PKCS7EncryptorTest, AFailingLibraryCallThrowsTheClassOfItsStep) {
    const struct {
        const char* name;
        std::function<void(CryptoFunctions&)> fail;
        std::function<void(DataReceiver&)> expect;
    } cases[] = {
        {"new", [](CryptoFunctions& f) { f.PKCS7_new = []() -> PKCS7* { return nullptr; }; },
         [](DataReceiver& r) { EXPECT_THROW(r.Start(), CreatePKCS7Failed); }},
        {"cipher",
         [](CryptoFunctions& f) {
             f.PKCS7_set_cipher = [](PKCS7*, const EVP_CIPHER*) { return 0; };
         },
         [](DataReceiver& r) { EXPECT_THROW(r.Start(), PKCS7SetCipherFailed); }},
        {"recipient",
         [](CryptoFunctions& f) {
             f.PKCS7_add_recipient = [](PKCS7*, X509*) -> PKCS7_RECIP_INFO* { return nullptr; };
         },
         [](DataReceiver& r) { EXPECT_THROW(r.Start(), PKCS7AddRecipientFailed); }},
        {"init",
         [](CryptoFunctions& f) {
             f.PKCS7_dataInit = [](PKCS7*, BIO*) -> BIO* { return nullptr; };
         },
         [](DataReceiver& r) { EXPECT_THROW(r.Start(), PKCS7DataInitFailed); }},
        {"algorithm",
         [](CryptoFunctions& f) {
             f.i2d_X509_ALGOR = [](const X509_ALGOR*, unsigned char**) { return 0; };
         },
         [](DataReceiver& r) { EXPECT_THROW(r.Start(), ASN1Encode_Failed); }},
        {"write",
         [](CryptoFunctions& f) { f.BIO_write = [](BIO*, const void*, int) { return 0; }; },
         [](DataReceiver& r) {
             r.Start();
             EXPECT_THROW(r.Receive(ConstData("text")), BIOWriteFailed);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CryptoFunctions failing = Crypto();
        c.fail(failing);
        RecordingDataReceiver recorder;
        EncryptedFileWriter writer;
        DataReceiver& encrypting = writer(recorder, encryption.Get(), Cipher());
        ScopedCryptoBinding binding(failing);
        c.expect(encrypting);
        // Nothing after the failure: the output is not ended for an abandoned stream.
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "End"), 0);
    }
}

// Counts what it receives.
class CountingReceiver : public DataReceiver {
public:
    void Start() override {}
    void Receive(ConstData bytes) override { received += bytes.Size(); }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;
    std::uint64_t received = 0;
};

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(PKCS7EncryptorTest, AGigabyteStreamsThroughInBoundedMemory) {
    constexpr std::uint64_t total = 1ull << 30;
    const std::string block(1 << 16, 'g');
    CountingReceiver counter;
    EncryptedFileWriter writer;
    const long before = PeakResidentKilobytes();
    DataReceiver& encrypting = writer(counter, encryption.Get(), Cipher());
    encrypting.Start();
    const std::uint64_t header = counter.received;
    for (std::uint64_t sent = 0; sent < total; sent += block.size())
        encrypting.Receive(ConstData(block));
    encrypting.ReceiveEnd();
    const long growth = PeakResidentKilobytes() - before;
    EXPECT_LT(growth, 16 * 1024) << "kilobytes";
    // 2^20 full chunks of 1024 bytes with their 4-byte heads, then one padding block.
    const std::uint64_t ciphertext = total + 16;
    EXPECT_EQ(counter.received, header + (ciphertext / 1024) * 1028 + 2 + 16 + 2 + 8);
}

} // namespace
