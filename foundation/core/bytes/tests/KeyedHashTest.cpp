// Tests of the keyed hash: the published SipHash-2-4 vectors, the folded form against the plain
// hash of the lowered text, continued hashes, and keys that differ from draw to draw, also where
// the system's random source fails.
#include "foundation/core/bytes/KeyedHash.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The key 00 01 .. 0f, read as two little-endian words.
SipHashKey CountingKey() {
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    SipHashKey key;
    std::memcpy(&key.k0, bytes, 8);
    std::memcpy(&key.k1, bytes + 8, 8);
    return key;
}

// The bytes 00 01 .. (length - 1).
std::string Counting(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(static_cast<char>(i));
    return text;
}

// A hash as the published vectors print it: its eight bytes, least significant first.
std::string Printed(std::uint64_t hash) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 8; ++i, hash >>= 8) {
        text.push_back(digits[(hash >> 4) & 0xf]);
        text.push_back(digits[hash & 0xf]);
    }
    return text;
}

std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

std::string LittleEndian(std::uint64_t number) {
    std::string bytes;
    for (int i = 0; i < 8; ++i, number >>= 8)
        bytes.push_back(static_cast<char>(number & 0xff));
    return bytes;
}

// The SipHash-2-4 vectors of the reference paper: key 00..0f, message 00 .. (n - 1) for n from 0.
TEST(KeyedHash, PlainFormGivesThePublishedVectors) {
    const std::vector<std::string> vectors = {
        "310e0edd47db6f72", "fd67dc93c539f874", "5a4fa9d909806c0d", "2d7efbd796666785",
        "b7877127e09427cf", "8da699cd64557618", "cee3fe586e46c9cb", "37d1018bf50002ab",
        "6224939a79f5f593", "b0e4a90bdf82009e", "f3b9dd94c5bb5d7a", "a7ad6b22462fb3f4",
        "fbe50e86bc8f1e75", "903d84c02756ea14", "eef27a8e90ca23f7", "e545be4961ca29a1",
        "db9bc2577fcc2a3f", "9447be2cf5e99a69", "9cd38d96f0b3c14b", "bd6179a71dc96dbb",
        "98eea21af25cd6be", "c7673b2eb0cbf2d0", "883ea3e395675393", "c8ce5ccd8c030ca8",
        "94af49f6c650adb8", "eab8858ade92e1bc", "f315bb5bb835d817", "adcf6b0763612e2f",
        "a5c91da7acaa4dde", "716595876650a2a6", "28ef495c53a387ad", "42c341d8fa92d832",
        "ce7cf2722f512771",
    };
    const SipHashKey key = CountingKey();
    for (std::size_t length = 0; length < vectors.size(); ++length)
        EXPECT_EQ(Printed(SipHash24(key, Counting(length))), vectors[length]) << length;
    // The paper's own example: the fifteen bytes 00..0e.
    EXPECT_EQ(SipHash24(key, Counting(15)), 0xa129ca6149be45e5u);
}

// Every byte value at every position of a word and every length up to five words: the folded
// hash is the plain hash of the text with A-Z lowered, and only those: '@', '[', bytes of 0x80
// and above whose low seven bits are letters, and the lower-case letters stay as they are.
TEST(KeyedHash, FoldedFormIsThePlainHashOfTheLoweredText) {
    const SipHashKey key = CountingKey();
    for (std::size_t length = 0; length <= 40; ++length) {
        for (unsigned start = 0; start < 256; start += 7) {
            std::string text;
            for (std::size_t i = 0; i < length; ++i)
                text.push_back(static_cast<char>((start + i * 37) & 0xff));
            ASSERT_EQ(SipHash24IgnoringCase(key, text), SipHash24(key, Lowered(text)))
                << length << " " << start;
        }
    }
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every.push_back(static_cast<char>(byte));
    EXPECT_EQ(SipHash24IgnoringCase(key, every), SipHash24(key, Lowered(every)));
    EXPECT_EQ(KeyedHashIgnoringCase("/Opt/ZEL/Tool"), KeyedHashIgnoringCase("/opt/zel/tool"));
    EXPECT_NE(KeyedHash("/Opt/ZEL/Tool"), KeyedHash("/opt/zel/tool"));
    EXPECT_NE(KeyedHashIgnoringCase("/opt/zel/tool\xc1"),
              KeyedHashIgnoringCase("/opt/zel/tool\xe1"));
}

// A continued hash is the hash of the earlier number's eight bytes, least significant first,
// then the text; the folded form lowers the text only. The process's hashes are SipHash under
// its key.
TEST(KeyedHash, AContinuedHashReadsTheEarlierNumberFirst) {
    const SipHashKey& key = ProcessHashKey();
    const std::uint64_t previous = 0x4142434445464748u; // the bytes "HGFEDCBA"
    for (const std::string& text :
         std::vector<std::string>{"", "x", "/Opt/Zel/Many-Tool", std::string(70, 'Q')}) {
        EXPECT_EQ(KeyedHash(text), SipHash24(key, text));
        EXPECT_EQ(KeyedHashIgnoringCase(text), SipHash24(key, Lowered(text)));
        EXPECT_EQ(KeyedHash(text, previous), SipHash24(key, LittleEndian(previous) + text));
        EXPECT_EQ(KeyedHashIgnoringCase(text, previous),
                  SipHash24(key, LittleEndian(previous) + Lowered(text)));
    }
    EXPECT_NE(KeyedHash("tool", 1), KeyedHash("tool", 2));
}

TEST(KeyedHash, EachDrawIsANewKey) {
    const SipHashKey first = DrawHashKey();
    const SipHashKey second = DrawHashKey();
    EXPECT_NE(first, second);
    EXPECT_NE(first, SipHashKey{});
    EXPECT_NE(ProcessHashKey(), SipHashKey{});
    EXPECT_EQ(&ProcessHashKey(), &ProcessHashKey());
    EXPECT_EQ(ProcessHashKey(), ProcessHashKey());
}

// Draws a key in a child whose getrandom(2) fails with ENOSYS; the key goes to `out`. False when
// the child could not be set up that way.
bool DrawWithoutGetrandom(SipHashKey& out) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(2);
        char probe[16];
        if (::getrandom(probe, sizeof probe, GRND_NONBLOCK) != -1 || errno != ENOSYS) ::_exit(3);
        const SipHashKey key = DrawHashKey();
        const bool written = ::write(pipeEnds[1], &key, sizeof key) == sizeof key;
        ::_exit(written ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return false;
    }
    const bool read = ::read(pipeEnds[0], &out, sizeof out) == sizeof out;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two children of one process have the same bytes from the kernel at its start; their keys
// differ all the same, and differ from this process's.
TEST(KeyedHash, WithoutTheSystemsRandomSourceKeysStillDifferFromProcessToProcess) {
    SipHashKey first, second;
    if (!DrawWithoutGetrandom(first) || !DrawWithoutGetrandom(second))
        GTEST_SKIP() << "a child with getrandom(2) refused cannot be made here (seccomp)";
    EXPECT_NE(first, SipHashKey{});
    EXPECT_NE(first, second);
    EXPECT_NE(first, ProcessHashKey());
}

} // namespace
