// BIOs: one owner frees one BIO, a deque frees its whole chain front first, memory BIOs read the
// caller's bytes, the feeding operators throw their failure classes, and the "data reader" and
// "data writer" kinds serve the library from the system's streams without letting an exception
// through.
#include "foundation/io/cryptoseam/AutoBIO.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/OpenWatch.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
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

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Everything the BIO gives until its end.
std::string Drain(BIO* bio) {
    std::string text;
    char block[256];
    for (int got; (got = Crypto().BIO_read(bio, block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(got));
    return text;
}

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

// The file BIOs read and write through the file layer: a named pipe or a device node (/dev/null's
// numbers, a stand-in for one whose open acts by itself) at the name, directly or through a link,
// is never opened; a regular file is read whole, also through a link.
TEST(FileBIOs, ReadingOpensNothingButARegularFile) {
    const Testing::TemporaryFolder folder;
    const std::string pipe = folder.Child("pipe");
    const std::string node = folder.Child("node");
    if (const std::string made = Testing::MakePipeAndNode(pipe, node); !made.empty())
        GTEST_SKIP() << made;
    ASSERT_EQ(::symlink(pipe.c_str(), folder.Child("link-to-pipe").c_str()), 0);
    ASSERT_EQ(::symlink(node.c_str(), folder.Child("link-to-node").c_str()), 0);
    // A writer that keeps an open of the pipe from waiting, should it be opened.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_NE(writer, -1);
    Testing::OpenWatch watch({pipe, node});
    if (!watch.Unusable().empty()) GTEST_SKIP() << watch.Unusable();
    for (const char* name : {"pipe", "node", "link-to-pipe", "link-to-node", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(NewFileReadBIO(At(folder.Child(name))), BIO_read_filenameFailed);
    }
    EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
    ::close(writer);
    Crypto().ERR_clear_error();

    const std::string content = "-----BEGIN X-----\n" + std::string(100000, 'a') + "\n";
    const std::string file = folder.WriteFile("file.pem", content);
    ASSERT_EQ(::symlink(file.c_str(), folder.Child("link-to-file").c_str()), 0);
    for (const char* name : {"file.pem", "link-to-file"}) {
        SCOPED_TRACE(name);
        const AutoBIO bio = NewFileReadBIO(At(folder.Child(name)));
        EXPECT_EQ(Drain(bio.Get()), content);
        // The end is the end of the data, not a read to retry.
        EXPECT_EQ(Crypto().BIO_ctrl(bio.Get(), 2, 0, nullptr), 1);
    }
}

// What the library writes lands in the file's place whole, on Commit only, never through a link
// at the name or into a file that shares its content with another name; a pipe at the name is
// replaced, never opened; a file that cannot be put in place throws the failure class.
TEST(FileBIOs, WritingPutsANewFileOfOneNameInPlaceOnCommit) {
    const Testing::TemporaryFolder folder;
    const auto write = [](const std::string& path, const std::string& text, bool commit) {
        FileWriteBIO file(At(path));
        file.Get() << ConstData(text.data(), text.size());
        if (commit) file.Commit();
    };
    const std::string target = folder.Child("out.pem");
    write(target, "dropped", false);
    EXPECT_NE(::access(target.c_str(), F_OK), 0) << "written before Commit";
    write(target, "first", true);
    EXPECT_EQ(Slurp(target), "first");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    write(target, "kept", false);
    EXPECT_EQ(Slurp(target), "first");

    // Another name of the file, a link at the name, a pipe at the name.
    const std::string other = folder.WriteFile("other", "root's own");
    const std::string linked = folder.Child("linked.pem");
    ASSERT_EQ(::link(other.c_str(), linked.c_str()), 0);
    write(linked, "new", true);
    EXPECT_EQ(Slurp(other), "root's own");
    EXPECT_EQ(Slurp(linked), "new");

    const std::string pipe = folder.Child("pipe.pem");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        Testing::OpenWatch watch({pipe});
        if (watch.Unusable().empty()) {
            write(pipe, "new", true);
            EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
            EXPECT_EQ(Slurp(pipe), "new");
        }
    }

    // A link of another user's at the name is removed by the rename, never followed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    const std::string away = folder.WriteFile("away", "root's own");
    const std::string planted = folder.Child("planted.pem");
    ASSERT_EQ(::symlink(away.c_str(), planted.c_str()), 0);
    ASSERT_EQ(::lchown(planted.c_str(), 4242, 4242), 0);
    write(planted, "new", true);
    EXPECT_EQ(Slurp(away), "root's own");

    EXPECT_THROW(write(folder.Child("no/such/folder.pem"), "x", true), BIO_write_filenameFailed);
    Crypto().ERR_clear_error();
}

} // namespace
