// BIOs: one owner frees one BIO, a deque frees its whole chain front first, memory BIOs read the
// caller's bytes, the feeding operators throw their failure classes, and the "data reader" and
// "data writer" kinds serve the library from the system's streams without letting an exception
// through.
#include "foundation/io/cryptoseam/AutoBIO.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

// Records every BIO freed through the binding, then frees it.
std::vector<BIO*> freed;
int (*realFree)(BIO*) = nullptr;
int RecordingFree(BIO* bio) {
    freed.push_back(bio);
    return realFree(bio);
}

class RecordedFrees {
public:
    RecordedFrees() : binding_(WithRecording()) { freed.clear(); }

private:
    static CryptoFunctions WithRecording() {
        CryptoFunctions functions = Crypto();
        realFree = functions.BIO_free;
        functions.BIO_free = RecordingFree;
        return functions;
    }
    ScopedCryptoBinding binding_;
};

AutoBIO NullSink() {
    return NewBIO(Crypto().BIO_s_null());
}

TEST(AutoBIOTest, ADequeFreesEveryBIOOfItsChainFrontFirst) {
    RecordedFrees recorded;
    std::vector<BIO*> made;
    {
        AutoBIO front = NullSink();
        made.push_back(front.Get());
        AutoBIODeque chain(std::move(front));
        EXPECT_EQ(front.Get(), nullptr);
        for (int i = 0; i < 2; ++i) {
            AutoBIO next = NullSink();
            made.push_back(next.Get());
            chain.PushBack(std::move(next));
            EXPECT_EQ(next.Get(), nullptr);
        }
        EXPECT_EQ(chain.Front(), made[0]);
    }
    EXPECT_EQ(freed, made);
}

TEST(AutoBIOTest, OneOwnerFreesOnlyItsBIOAndPopFrontHandsTheFrontOver) {
    RecordedFrees recorded;
    AutoBIO second = NullSink();
    BIO* secondBio = second.Get();
    AutoBIODeque chain(NullSink());
    BIO* firstBio = chain.Front();
    chain.PushBack(std::move(second));
    {
        AutoBIO front = chain.PopFront();
        EXPECT_EQ(front.Get(), firstBio);
        EXPECT_EQ(chain.Front(), secondBio);
    }
    EXPECT_EQ(freed, std::vector<BIO*>{firstBio});
    AutoBIODeque other;
    other = std::move(chain);
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(other.Front(), secondBio);
}

TEST(AutoBIOTest, PushBackOnAnEmptyDequeMakesTheFront) {
    AutoBIODeque chain;
    AutoBIO bio = NullSink();
    BIO* raw = bio.Get();
    chain.PushBack(std::move(bio));
    EXPECT_EQ(chain.Front(), raw);
}

TEST(AutoBIOTest, AMemoryBIOReadsTheCallersBytesThenFailsAtTheEnd) {
    const std::string text = "certificate bytes";
    AutoBIO bio = NewBIO(Bytes(text));
    std::uint8_t storage[64];
    Buffer buffer(Data(storage, storage + sizeof storage));
    bio.Get() >> buffer;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), buffer.Cursor() - storage), text);
    EXPECT_THROW(bio.Get() >> buffer, BIOReadFailed);

    AutoBIO empty = NewBIO(ConstData());
    Buffer room(Data(storage, storage + sizeof storage));
    EXPECT_THROW(empty.Get() >> room, BIOReadFailed);
}

TEST(AutoBIOTest, AFullBufferReadsNothingAndAnEmptyWriteMakesNoCall) {
    const std::string text = "abc";
    AutoBIO bio = NewBIO(Bytes(text));
    std::uint8_t storage[1];
    Buffer full(Data(storage, storage));
    EXPECT_EQ(bio.Get() >> full, bio.Get());

    CryptoFunctions failing = Crypto();
    failing.BIO_write = [](BIO*, const void*, int) { return -1; };
    ScopedCryptoBinding binding(failing);
    EXPECT_NO_THROW(bio.Get() << ConstData());
    EXPECT_THROW(bio.Get() << Bytes(text), BIOWriteFailed);
}

TEST(AutoBIOTest, MemoryBIOsTakeWritesAndFlushes) {
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    memory.Get() << Bytes("one ") << Bytes("two");
    FlushBIO(memory.Get());
    std::uint8_t storage[16];
    Buffer buffer(Data(storage, storage + sizeof storage));
    memory.Get() >> buffer;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), buffer.Cursor() - storage), "one two");
}

TEST(AutoBIOTest, ADigestBIOWithoutADigestFailsAndFreesItself) {
    RecordedFrees recorded;
    EXPECT_THROW(NewDigestBIO(nullptr), NewDigestBIOFailed);
    EXPECT_EQ(freed.size(), 1u);
    AutoBIO digest = NewDigestBIO(Crypto().EVP_sha1());
    EXPECT_NE(digest.Get(), nullptr);
}

TEST(AutoBIOTest, AReadingBIOOverAFinishedReaderAnswersEndOfData) {
    ConstDataReader reader{ConstData()};
    AutoBIO bio = NewReadingBIO(reader);
    const CryptoFunctions& crypto = Crypto();
    EXPECT_EQ(crypto.BIO_ctrl(bio.Get(), 2, 0, nullptr), 1);
    EXPECT_EQ(crypto.BIO_ctrl(bio.Get(), 10, 0, nullptr), 0);
    char out[8];
    EXPECT_EQ(DataBIO_read(bio.Get(), out, sizeof out), 0);
    EXPECT_LE(crypto.BIO_read(bio.Get(), out, sizeof out), 0);
}

TEST(AutoBIOTest, AReadingBIOReadsItsReaderThroughTheLibrary) {
    const std::string text = "-----BEGIN nothing-----";
    ConstDataReader reader(Bytes(text));
    AutoBIO bio = NewReadingBIO(reader);
    const CryptoFunctions& crypto = Crypto();
    EXPECT_EQ(crypto.BIO_ctrl(bio.Get(), 2, 0, nullptr), 0);
    EXPECT_EQ(crypto.BIO_ctrl(bio.Get(), 10, 0, nullptr), 1);
    EXPECT_EQ(crypto.BIO_ctrl(bio.Get(), 11, 0, nullptr), 0);
    std::string read(text.size(), '\0');
    EXPECT_EQ(crypto.BIO_read(bio.Get(), read.data(), static_cast<int>(read.size())),
              static_cast<int>(text.size()));
    EXPECT_EQ(read, text);
}

class ThrowingReader : public DataReader {
public:
    void Reset() override {}
    bool Finished() const override { return false; }
    DataReader& operator>>(Buffer&) override { throw std::runtime_error("disk gone"); }
    using DataReader::operator>>;
};

class ThrowingWriter : public DataWriter {
public:
    DataWriter& operator<<(ConstData) override { throw std::runtime_error("disk full"); }
};

TEST(AutoBIOTest, AStreamThatThrowsGivesTheLibraryMinusOne) {
    ThrowingReader reader;
    AutoBIO in = NewReadingBIO(reader);
    char out[4];
    EXPECT_EQ(DataBIO_read(in.Get(), out, sizeof out), -1);
    std::uint8_t storage[4];
    Buffer buffer(Data(storage, storage + sizeof storage));
    EXPECT_THROW(in.Get() >> buffer, BIOReadFailed);

    ThrowingWriter writer;
    AutoBIO sink = NewWritingBIO(writer);
    EXPECT_EQ(DataBIO_write(sink.Get(), "ab", 2), -1);
    EXPECT_EQ(DataBIO_puts(sink.Get(), "ab"), -1);
    EXPECT_THROW(sink.Get() << ConstData("ab", 2), BIOWriteFailed);
}

TEST(AutoBIOTest, AWritingBIOPassesWritesAndPutsToItsWriter) {
    std::string collected;
    StringReceiver receiver(collected);
    receiver.Start();
    AutoBIO bio = NewWritingBIO(receiver);
    const CryptoFunctions& crypto = Crypto();
    EXPECT_EQ(crypto.BIO_puts(bio.Get(), ""), 0);
    EXPECT_EQ(crypto.BIO_puts(bio.Get(), "PEM "), 4);
    bio.Get() << ConstData("text", 4);
    EXPECT_EQ(crypto.BIO_ctrl(bio.Get(), 11, 0, nullptr), 1);
    EXPECT_NO_THROW(FlushBIO(bio.Get()));
    EXPECT_EQ(crypto.BIO_ctrl(bio.Get(), 2, 0, nullptr), 0);
    EXPECT_EQ(collected, "PEM text");
}

} // namespace
