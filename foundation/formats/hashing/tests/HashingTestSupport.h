// Helpers shared by the hashing tests: the known digests of "abc" and of the empty input, views
// of standard strings, and crypto tables with scripted faults for the binding's test seam.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/hashing/HashAlgorithm.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>

namespace HashingTest {

struct KnownDigest {
    HashAlgorithm::Type type;
    std::int32_t nid;
    const char* abc;
    const char* empty;
};

// Published test vectors.
inline constexpr KnownDigest knownDigests[] = {
    {HashAlgorithm::md5, 4, "900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"},
    {HashAlgorithm::sha1, 64, "a9993e364706816aba3e25717850c26c9cd0d89d",
     "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {HashAlgorithm::sha224, 675, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
     "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
    {HashAlgorithm::sha256, 672, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {HashAlgorithm::sha384, 673,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c8"
     "25a7",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898"
     "b95b"},
    {HashAlgorithm::sha512, 674,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fe"
     "ebbd454d4423643ce80e2a9ac94fa54ca49f",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877e"
     "ec2f63b931bd47417a81a538327af927da3e"},
};

inline UStringRef<UTF8> U8View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline FileLocation At(const std::string& path) {
    return FileLocation(U8View(path));
}

// The process's table as a library in FIPS mode would answer.
inline CryptoFunctions InFIPSMode(CryptoFunctions functions) {
    functions.FIPS_mode = [] { return 1; };
    return functions;
}

// The process's table with a digest whose writes fail, as a digest refused by the library does.
inline CryptoFunctions WithFailingDigestWrites(CryptoFunctions functions) {
    functions.BIO_write = [](BIO*, const void*, int) { return -1; };
    return functions;
}

// The table's own BIO_ctrl, for the replacement below to hand other commands on to.
inline long (*passedOnBIOControl)(BIO*, int, long, void*) = nullptr;

// The table with a digest that cannot be set up (BIO_set_md fails).
inline CryptoFunctions WithFailingDigestSetUp(CryptoFunctions functions) {
    passedOnBIOControl = functions.BIO_ctrl;
    functions.BIO_ctrl = [](BIO* bio, int command, long number, void* pointer) -> long {
        if (command == cryptoBIOControlSetMD) return 0;
        return passedOnBIOControl(bio, command, number, pointer);
    };
    return functions;
}

} // namespace HashingTest
