// Tests of the site file transform: reading and writing its record, and the stored forms that
// its encoder and decoder make and read.
#include "agent/sites/filelist/transform/STDFileTransform.h"

#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::string Bytes(std::initializer_list<int> values, std::size_t extra = 0) {
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    for (std::size_t i = 0; i < extra; ++i)
        bytes.push_back(static_cast<char>(0x40 + i));
    return bytes;
}

ConstData View(const std::string& bytes) {
    return ConstData(std::string_view(bytes));
}

TEST(ReadSTDFileTransformTest, RecordsAndTheirErrors) {
    struct Case {
        std::string record;
        std::optional<STDFileTransform::TransformType> type;
        std::string message;
        std::uint32_t left;
    };
    const std::string version = "Invalid agent-transform (incompatible version)";
    const Case cases[] = {
        {Bytes({0, 0}), STDFileTransform::plain, "", 0},
        {Bytes({0, 1}), STDFileTransform::compressed, "", 0},
        {Bytes({0, 1, 9}), STDFileTransform::compressed, "", 1},
        {Bytes({1, 0}), std::nullopt, version, 2},
        {Bytes({}), std::nullopt, version, 0},
        {Bytes({0}), std::nullopt, "Invalid agent-transform (type is missing)", 0},
        {Bytes({0, 3}), std::nullopt, "Invalid agent-transform (unknown type)", 0},
        {Bytes({0, 2}, 47), std::nullopt,
         "Invalid agent-transform (encryption key size is too short)", 47},
        {Bytes({0, 2}, 48), STDFileTransform::encrypted, "", 0},
        {Bytes({0, 2}, 50), STDFileTransform::encrypted, "", 2},
    };
    for (const Case& c : cases) {
        ConstBuffer buffer(View(c.record));
        if (c.type) {
            EXPECT_EQ(ReadSTDFileTransform(buffer).Type(), *c.type) << c.record.size();
        } else {
            try {
                ReadSTDFileTransform(buffer);
                ADD_FAILURE() << "no error for " << c.record.size() << " bytes";
            } catch (const InvalidSTDFileTransform& e) {
                const UStringRef<UTF8> text = e.uwhat();
                EXPECT_EQ(std::string(text.begin(), text.end()), c.message);
            }
        }
        EXPECT_EQ(buffer.Size(), c.left) << c.record.size();
    }
}

TEST(ReadSTDFileTransformTest, TheEncryptedFormKeepsItsVectorAndKey) {
    const std::string record = Bytes({0, 2}, 50);
    ConstBuffer buffer(View(record));
    const STDFileTransform transform = ReadSTDFileTransform(buffer);
    EXPECT_EQ(transform.InitialisationVector(),
              std::vector<unsigned char>(record.begin() + 2, record.begin() + 18));
    EXPECT_EQ(transform.Key(),
              std::vector<unsigned char>(record.begin() + 18, record.begin() + 50));
    EXPECT_EQ(WriteSTDFileTransform(transform), record.substr(0, 50));
    EXPECT_EQ(WriteSTDFileTransform(STDFileTransform::Plain()), Bytes({0, 0}));
    EXPECT_EQ(WriteSTDFileTransform(STDFileTransform::Compressed()), Bytes({0, 1}));
    const std::string written = WriteSTDFileTransform(transform);
    ConstBuffer again(View(written));
    EXPECT_EQ(ReadSTDFileTransform(again), transform);
}

const std::string keyMaterial = Bytes({0, 2}, 48).substr(2);
const STDFileTransform encrypted =
    STDFileTransform::Encrypted(View(keyMaterial.substr(0, 16)), View(keyMaterial.substr(16)));

std::string Encode(const std::string& plain, const STDFileTransform& transform) {
    std::string stored;
    StringReceiver collector(stored);
    STDFileEncoder encoder;
    StartReceiveAndEnd(encoder(collector, transform), View(plain));
    return stored;
}

std::string Decode(const std::string& stored, const STDFileTransform& transform) {
    std::string plain;
    StringReceiver collector(plain);
    STDFileDecoder decoder;
    DataReceiver& input = decoder(collector, transform);
    input.Start();
    for (std::size_t at = 0; at < stored.size(); at += 5)
        input.Receive(View(stored.substr(at, 5)));
    input.ReceiveEnd();
    return plain;
}

TEST(STDFileTransformCodingTest, EachFormRoundTrips) {
    std::string content(5000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 97);
    for (const STDFileTransform& transform :
         {STDFileTransform::Plain(), STDFileTransform::Compressed(), encrypted}) {
        const std::string stored = Encode(content, transform);
        EXPECT_EQ(Decode(stored, transform), content) << transform.Type();
    }
    EXPECT_EQ(Encode(content, STDFileTransform::Plain()), content);
    const std::string compressed = Encode(content, STDFileTransform::Compressed());
    EXPECT_TRUE(View(compressed).StartsWith(CompressedFileSignature()));
}

TEST(STDFileTransformCodingTest, TheEncryptedFormIsThePlainSizeRoundedUpToABlock) {
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
        const std::string plain(size, 'p');
        const std::string stored = Encode(plain, encrypted);
        EXPECT_EQ(stored.size(), (size / 16 + 1) * 16) << size;
        EXPECT_EQ(Decode(stored, encrypted), plain) << size;
    }
}

TEST(STDFileTransformCodingTest, TheCompressedDecoderPassesOtherDataUnchanged) {
    for (const std::string& data : {std::string("plain site file content, not compressed"),
                                    std::string("short"), std::string()})
        EXPECT_EQ(Decode(data, STDFileTransform::Compressed()), data);
}

TEST(STDFileTransformCodingTest, AWrongKeyFailsAtTheEnd) {
    // Fixed vectors: with these, the wrong key's last block does not look padded. About one wrong
    // key in 256 would pass the padding check and yield garbage instead.
    const std::string stored = Encode("secure parameter value", encrypted);
    std::string otherKey = keyMaterial.substr(16);
    otherKey[31] ^= 0x01;
    const STDFileTransform wrong =
        STDFileTransform::Encrypted(View(keyMaterial.substr(0, 16)), View(otherKey));
    EXPECT_THROW(Decode(stored, wrong), FlushBIOFailed);
    EXPECT_THROW(Decode(stored.substr(0, stored.size() - 1), encrypted), FlushBIOFailed);
}

} // namespace
