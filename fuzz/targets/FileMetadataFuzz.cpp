// Fuzz target: arbitrary bytes as a decrypted per-file metadata record. Reading either fails
// with the record's, the transform's or the hash value's error and leaves the caller's values
// as they were, or gives exactly one hash, and writing what was read reads back the same (except
// a SHA-1 digest that is not 20 bytes long: a version-2 record may carry one, but its version-1
// form holds exactly 20 bytes).
#include "agent/sites/filelist/FileListErrors.h"
#include "agent/sites/filelist/STDFileItem.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    STDFileTransform transform = STDFileTransform::Compressed();
    std::uint64_t storedSize = 77;
    std::vector<OpenSSLHashValue> hashes(2);
    try {
        ReadSTDFileMetadata(ConstData(data, size), transform, storedSize, hashes);
    } catch (const DebuggableException&) {
        Fuzz::Require(transform == STDFileTransform::Compressed() && storedSize == 77 &&
                      hashes.size() == 2);
        return 0;
    }
    Fuzz::Require(hashes.size() == 1);
    if (hashes[0].IsEmpty()) return 0; // a digest longer than a hash value holds
    if (hashes[0].GetAlgorithm() == nidSHA1 && hashes[0].Size() != 20) return 0;
    const std::string record = WriteSTDFileMetadata(transform, storedSize, hashes[0]);
    STDFileTransform again;
    std::uint64_t againSize = 0;
    std::vector<OpenSSLHashValue> againHashes;
    ReadSTDFileMetadata(ConstData(record), again, againSize, againHashes);
    Fuzz::Require(again == transform && againSize == storedSize && againHashes.size() == 1 &&
                  againHashes[0] == hashes[0]);
    return 0;
}
