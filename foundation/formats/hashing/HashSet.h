// HashSet: a DataReceiver that digests one pass of a stream with several algorithms at once, one
// OpenSSLHashReceiver per NID; and HashFile, which digests a file or part of one.
#pragma once

#include "foundation/formats/hashing/HashAlgorithmSet.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

class HashSet : public DataReceiver {
public:
    HashSet() = default;
    HashSet(const HashSet&) = delete;
    HashSet& operator=(const HashSet&) = delete;

    // Makes one receiver per NID of the set, bound to its digest (GetEVP_MD; a NID outside the
    // table binds none, and Start then throws NewDigestBIOFailed). Configure once, before use.
    DataReceiver& operator()(HashAlgorithmSet algorithms);

    // The receiver of the NID, or null when the set was not configured with it.
    const OpenSSLHashReceiver* Get(std::int32_t nid) const;
    const HashAlgorithmSet& Algorithms() const { return algorithms_; }

    // Passed on to every receiver.
    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    std::map<std::int32_t, std::unique_ptr<OpenSSLHashReceiver>> receivers_;
    HashAlgorithmSet algorithms_;
    // The same receivers, served in no particular order.
    std::set<DataReceiver*> fanOut_;
};

// The digest of the file from byte `start` to its end, or up to, not including, `end`. The
// failures of reading the file and of the digest pass through.
OpenSSLHashValue HashFile(const FileLocation& file, const EVP_MD* digest, std::uint64_t start);
OpenSSLHashValue HashFile(const FileLocation& file, const EVP_MD* digest, std::uint64_t start,
                          std::uint64_t end);
// Configures `hashes` with the algorithms and feeds it the whole file; read the values through
// hashes.Get(nid)->Value().
void HashFile(const FileLocation& file, const HashAlgorithmSet& algorithms, HashSet& hashes);
