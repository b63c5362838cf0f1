// The crypto inspector context: the algorithm table, files and bytes in pieces with an
// interruption check after each, the order of its errors, the FIPS guard that reports any failure
// of an MD5 hash in FIPS mode as InvalidHashFipsAlgorithm (and lets every other failure through),
// and a crypto library that cannot be loaded.
#include "foundation/formats/hashing/HashAlgorithmErrors.h"
#include "foundation/formats/hashing/tests/HashingTestSupport.h"
#include "foundation/io/cryptoseam/CryptoLoadErrors.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "testing/Fixtures.h"
#include "testing/KernelFiles.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace HashingTest;

// Derives from nothing, so a handler for std::exception does not catch it. A test that expects
// this type shows that the interrupter's own exception came through unchanged.
struct Interruption {};

// Counts the checks and interrupts at the check given (0: never).
class CountingInterrupter : public InspectorInterrupterPort {
public:
    // With the default of 0 no check interrupts, because the count is raised to 1 before it is
    // first compared.
    explicit CountingInterrupter(int interruptAt = 0, bool tooSoon = false)
        : interruptAt_(interruptAt), tooSoon_(tooSoon) {}
    bool TooSoon() const override {
        ++asked;
        return tooSoon_;
    }
    void ThrowInterruptingEvent() const override {
        // The count goes up before the throw, so it includes the check that interrupted.
        if (++checks == interruptAt_) throw Interruption();
    }

    // Mutable because the port's methods are const; the tests read both counters after hashing.
    mutable int asked = 0;
    mutable int checks = 0;

private:
    int interruptAt_;
    bool tooSoon_;
};

// Makes content in which a lost, repeated or swapped piece changes the digest. The term i * 7
// alone repeats every 256 bytes, which would make all 2048-byte pieces equal; i / 251 shifts them
// against each other. Byte 0 is 0, while byte 2048 is (14336 + 8) & 0xFF = 8.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string Message(const InspectorDefinedError& error) {
    const ConstData message = error.Message();
    return std::string(message.begin(), message.end());
}

class CryptoInspectorContextTest : public testing::Test {
protected:
    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::string path = folder_.Child(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Has no interrupter. Besides being tested itself, it gives the digests that contexts with an
    // interrupter are compared with.
    const OpenSSLCryptoInspectorContext context_;
    Testing::TemporaryFolder folder_;
};

TEST_F(CryptoInspectorContextTest, EveryTypeHashesWithItsAlgorithm) {
    const std::string abc = WriteFile("abc", "abc");
    const std::string empty = WriteFile("empty", "");
    for (const KnownDigest& known : knownDigests) {
        EXPECT_EQ(context_.HashConstData(ConstData("abc"), known.type), known.abc) << known.type;
        // Empty input, as bytes or as a file, has the digest of the empty message and is no error.
        EXPECT_EQ(context_.HashConstData(ConstData(), known.type), known.empty) << known.type;
        EXPECT_EQ(context_.HashFile(At(abc), known.type), known.abc) << known.type;
        EXPECT_EQ(context_.HashFile(At(empty), known.type), known.empty) << known.type;
    }
}

TEST_F(CryptoInspectorContextTest, TypesOutsideTheTableAreInvalid) {
    const std::string abc = WriteFile("abc", "abc");
    for (std::int32_t value : {6, -1, 1000}) {
        const auto type = static_cast<HashAlgorithm::Type>(value);
        EXPECT_THROW(context_.HashConstData(ConstData("abc"), type), InvalidHashAlgorithm);
        EXPECT_THROW(context_.HashFile(At(abc), type), InvalidHashAlgorithm);
    }
    // EXPECT_THROW checks the type alone; the message needs a handler.
    try {
        context_.HashConstData(ConstData("abc"), static_cast<HashAlgorithm::Type>(6));
        FAIL();
    } catch (const InvalidHashAlgorithm& error) {
        EXPECT_EQ(Message(error), "Invalid hash algorithm");
    }
}

TEST_F(CryptoInspectorContextTest, MissingFileIsReportedBeforeTheAlgorithm) {
    const FileLocation missing = At(folder_.Child("missing"));
    EXPECT_THROW(context_.HashFile(missing, HashAlgorithm::sha256), FileNotFoundError);
    // Both the file and the algorithm are wrong here, and the file's error has to win.
    EXPECT_THROW(context_.HashFile(missing, static_cast<HashAlgorithm::Type>(6)),
                 FileNotFoundError);
}

TEST_F(CryptoInspectorContextTest, LongInputIsHashedInPiecesWithACheckAfterEach) {
    // 10340 bytes: five pieces of 2048 and one of 100, hence the six checks expected below. The
    // short last piece gets a check too.
    const std::string content = Pattern(5 * 2048 + 100);
    const std::string path = WriteFile("long", content);
    const std::string expected = context_.HashConstData(ConstData(content), HashAlgorithm::sha1);

    // The context is given the interrupter's address, so each interrupter is declared before its
    // context and outlives it.
    const CountingInterrupter fileInterrupter;
    const OpenSSLCryptoInspectorContext fileContext(&fileInterrupter);
    EXPECT_EQ(fileContext.HashFile(At(path), HashAlgorithm::sha1), expected);
    EXPECT_EQ(fileInterrupter.checks, 6);

    const CountingInterrupter dataInterrupter;
    const OpenSSLCryptoInspectorContext dataContext(&dataInterrupter);
    EXPECT_EQ(dataContext.HashConstData(ConstData(content), HashAlgorithm::sha1), expected);
    EXPECT_EQ(dataInterrupter.checks, 6);

    // While it is too soon, the interrupter is asked but not tested.
    const CountingInterrupter early(1, true);
    const OpenSSLCryptoInspectorContext earlyContext(&early);
    EXPECT_EQ(earlyContext.HashConstData(ConstData(content), HashAlgorithm::sha1), expected);
    // This interrupter would throw at its first check. All six pieces ask TooSoon, and its true
    // answer keeps ThrowInterruptingEvent from being called.
    EXPECT_EQ(early.asked, 6);
    EXPECT_EQ(early.checks, 0);
}

// A file is read in blocks far larger than a piece, yet the checks still come after every piece.
TEST_F(CryptoInspectorContextTest, AFileLongerThanAReadBlockIsCheckedAfterEveryPiece) {
    const std::string content = Pattern(3 * 65536 + 5000);
    const std::string path = WriteFile("longer", content);
    const CountingInterrupter interrupter;
    const OpenSSLCryptoInspectorContext context(&interrupter);
    EXPECT_EQ(context.HashFile(At(path), HashAlgorithm::sha256),
              context_.HashConstData(ConstData(content), HashAlgorithm::sha256));
    // Each 65536-byte block holds 32 pieces of 2048, and the remaining 5000 bytes make three more
    // (2048, 2048 and 904): 99 checks.
    EXPECT_EQ(interrupter.checks, 3 * 32 + 3);
}

// Every algorithm hashes what reading the kernel's file gives, not the size it states.
TEST_F(CryptoInspectorContextTest, KernelFilesAreHashedWhole) {
    const std::vector<Testing::KernelFile> files = Testing::ReadableKernelFiles();
    // Skipped rather than failed, since it depends on the machine whether such files can be read.
    if (files.empty()) GTEST_SKIP() << "no kernel file can be read here";
    for (const Testing::KernelFile& file : files) {
        // Read once and compared under every algorithm, so the test needs files whose content
        // stays the same from one read to the next.
        const std::string content = Testing::ReadWholeFile(file.path);
        for (const KnownDigest& known : knownDigests) {
            SCOPED_TRACE(std::string(file.path) + ", type " + std::to_string(known.type));
            try {
                EXPECT_EQ(context_.HashFile(At(file.path), known.type),
                          context_.HashConstData(ConstData(content), known.type));
            } catch (const std::exception& error) {
                // Recorded without leaving the loops, so that one failure does not hide the
                // results of the other algorithms and files.
                ADD_FAILURE() << "failed with " << error.what();
            }
        }
    }
}

// Cut short behind the first block, at the first interruption check: the hash fails instead of
// giving the digest of what was read.
TEST_F(CryptoInspectorContextTest, ARegularFileThatShrinksWhileItIsHashedFails) {
    // Longer than one read, so that a second read is still due when the file is cut.
    const std::string path =
        WriteFile("shrinks", Pattern(OpenSSLCryptoInspectorContext::readSize + 5000));
    class Truncator : public InspectorInterrupterPort {
    public:
        explicit Truncator(std::string path) : path_(std::move(path)) {}
        bool TooSoon() const override { return false; }
        void ThrowInterruptingEvent() const override {
            // Cuts the file once, at the first check, when the first block is already in memory.
            // The new length of 1000 lies before the position of the next read, which therefore
            // finds the end of the file too early.
            if (++checks == 1) {
                EXPECT_EQ(::truncate(path_.c_str(), 1000), 0);
            }
        }
        mutable int checks = 0;

    private:
        std::string path_;
    };
    const Truncator truncator(path);
    const OpenSSLCryptoInspectorContext context(&truncator);
    EXPECT_THROW(context.HashFile(At(path), HashAlgorithm::sha256), FileReadingLoopEndOfFileError);
    // The first block is still hashed to its end, 32 pieces with a check each. The error comes
    // from the read after it, before any further check.
    EXPECT_EQ(truncator.checks, 32);
}

TEST_F(CryptoInspectorContextTest, InterruptionStopsTheHash) {
    const std::string content = Pattern(4 * 2048);
    const std::string path = WriteFile("long", content);
    const CountingInterrupter interrupter(2);
    const OpenSSLCryptoInspectorContext context(&interrupter);
    EXPECT_THROW(context.HashFile(At(path), HashAlgorithm::sha256), Interruption);
    // The content has four pieces; a count of 2 shows that hashing stopped at the interruption
    // instead of running on and reporting it at the end.
    EXPECT_EQ(interrupter.checks, 2);
    // Outside FIPS mode MD5 is no different.
    const CountingInterrupter md5Interrupter(2);
    const OpenSSLCryptoInspectorContext md5Context(&md5Interrupter);
    EXPECT_THROW(md5Context.HashConstData(ConstData(content), HashAlgorithm::md5), Interruption);
}

// A failure while hashing, in FIPS mode or not, with MD5 or SHA-256, through both entry points.
struct GuardCase {
    const char* description;
    // Takes a table of library functions and returns one in which a digest step fails.
    std::function<CryptoFunctions(CryptoFunctions)> fault;
    bool fips;
    HashAlgorithm::Type type;
    bool expectFipsError;
};

TEST_F(CryptoInspectorContextTest, FipsModeTurnsFailuresOfMD5IntoInvalidHashFipsAlgorithm) {
    const std::string path = WriteFile("abc", "abc");
    const GuardCase cases[] = {
        {"md5, fips, write fails", WithFailingDigestWrites, true, HashAlgorithm::md5, true},
        {"md5, fips, set-up fails", WithFailingDigestSetUp, true, HashAlgorithm::md5, true},
        {"sha256, fips, write fails", WithFailingDigestWrites, true, HashAlgorithm::sha256, false},
        {"sha256, fips, set-up fails", WithFailingDigestSetUp, true, HashAlgorithm::sha256, false},
        {"md5, no fips, write fails", WithFailingDigestWrites, false, HashAlgorithm::md5, false},
        {"md5, no fips, set-up fails", WithFailingDigestSetUp, false, HashAlgorithm::md5, false},
    };
    for (const GuardCase& c : cases) {
        // The fault is put in first and FIPS mode is laid over it, so one table carries both. The
        // binding below lasts for one pass of the loop, so each case starts from its own table.
        CryptoFunctions functions = c.fault(Crypto());
        if (c.fips) functions = InFIPSMode(functions);
        ScopedCryptoBinding binding(functions);
        // Both entry points run under the same binding. The lambdas capture the case and the path
        // by reference and are called only within this pass.
        const std::function<void()> calls[] = {
            [&] { context_.HashConstData(ConstData("abc"), c.type); },
            [&] { context_.HashFile(At(path), c.type); },
        };
        for (const auto& call : calls) {
            if (c.expectFipsError) {
                // A handler instead of EXPECT_THROW, because the message is checked too.
                // ADD_FAILURE lets the remaining calls and cases run if nothing is thrown.
                try {
                    call();
                    ADD_FAILURE() << c.description;
                } catch (const InvalidHashFipsAlgorithm& error) {
                    EXPECT_EQ(Message(error), "Hash algorithm not available in fips mode");
                }
            } else {
                // MD5 outside FIPS mode and SHA-256 in either mode keep the library's error; only
                // MD5 together with FIPS mode has it replaced.
                EXPECT_THROW(call(), OpenSSLError) << c.description;
            }
        }
    }
}

TEST_F(CryptoInspectorContextTest, FipsGuardCoversTheInterruptionButNotTheAlgorithmOrTheFile) {
    ScopedCryptoBinding binding(InFIPSMode(Crypto()));
    const std::string content = Pattern(3 * 2048);
    // Interrupts after the first of three pieces. The exception is no crypto error, yet it comes
    // out as InvalidHashFipsAlgorithm, so under MD5 in FIPS mode a caller cannot tell an
    // interruption from a failed hash by its type.
    const CountingInterrupter interrupter(1);
    const OpenSSLCryptoInspectorContext context(&interrupter);
    EXPECT_THROW(context.HashConstData(ConstData(content), HashAlgorithm::md5),
                 InvalidHashFipsAlgorithm);
    // A missing file and an unknown algorithm keep their own errors even in FIPS mode, since both
    // are found outside the guarded part.
    EXPECT_THROW(context_.HashFile(At(folder_.Child("missing")), HashAlgorithm::md5),
                 FileNotFoundError);
    EXPECT_THROW(context_.HashConstData(ConstData("abc"), static_cast<HashAlgorithm::Type>(6)),
                 InvalidHashAlgorithm);
    // A hash that does not fail is not affected by the mode.
    EXPECT_EQ(context_.HashConstData(ConstData("abc"), HashAlgorithm::md5), knownDigests[0].abc);
}

TEST_F(CryptoInspectorContextTest, LibraryThatCannotBeLoadedIsAnError) {
    // The file has to exist: a missing one could be reported as such and hide the load error.
    const std::string path = WriteFile("abc", "abc");
    // Creating the binding does not fail; the load error appears in each call that needs the
    // library, random numbers included.
    ScopedCryptoBinding missing(std::string("/nonexistent-folder/libcrypto.so.3"));
    EXPECT_THROW(context_.HashConstData(ConstData("abc"), HashAlgorithm::sha256),
                 Crypto_wrapper_load_library_Failed);
    EXPECT_THROW(context_.HashFile(At(path), HashAlgorithm::md5),
                 Crypto_wrapper_load_library_Failed);
    EXPECT_THROW(context_.InspectorSecureRandom64(), Crypto_wrapper_load_library_Failed);
    EXPECT_THROW(context_.InspectorSecureRandom64(5), Crypto_wrapper_load_library_Failed);
}

TEST_F(CryptoInspectorContextTest, RandomNumbersComeFromTheGenerator) {
    // The bound is inclusive: 0 leaves 0 as the only result, and 3 allows 0 to 3.
    EXPECT_EQ(context_.InspectorSecureRandom64(0), 0u);
    EXPECT_LE(context_.InspectorSecureRandom64(3), 3u);
    // Two equal draws are possible, but for uniform 64-bit numbers the chance is 1 in 2^64.
    EXPECT_NE(context_.InspectorSecureRandom64(), context_.InspectorSecureRandom64());
}

} // namespace
