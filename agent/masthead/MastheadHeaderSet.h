// MastheadHeaderSet: the values of a masthead's header fields that the agent reads, and
// MastheadHeaderSetMaker, which fills a set from the fields as the masthead reader delivers them.
// Bounded text fields keep at most their capacity; further bytes are dropped without notice.
// Field names outside the vocabulary are ignored.
#pragma once

#include "agent/masthead/MastheadHeaderReceiver.h"
#include "foundation/formats/mime/BoundedCopy.h"
#include "foundation/formats/mime/IntegerMaker.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct MastheadHeaderSet {
    static constexpr std::size_t charsetCapacity = 256;
    static constexpr std::size_t textCapacity = 256;

    // Set when a maker is bound to the set.
    std::uint32_t supportedMastheadVersion = 0;
    // "organization": the deployment's organisation.
    std::string organization;
    // "x-dravin-site-gather-url": the site's gather URL.
    std::string gatherURL;
    // "x-dravin-site-name": the site's name.
    std::string siteName;
    // "x-zel-zqv-charset": the character set of the deployment's content.
    std::string zqvCharset;
    // "x-zel-report-charset": the character set of the agent's reports.
    std::string reportCharset;
    // "x-zel-require-fips-cryptography": not 0 when the deployment requires FIPS cryptography.
    std::uint32_t requireFIPSCryptography = 0;
};

class MastheadHeaderSetMaker : public MastheadHeaderReceiver {
public:
    MastheadHeaderSetMaker() = default;
    MastheadHeaderSetMaker(const MastheadHeaderSetMaker&) = delete;
    MastheadHeaderSetMaker& operator=(const MastheadHeaderSetMaker&) = delete;

    // Binds the maker to `set` and stores the supported masthead version in it.
    MastheadHeaderReceiver& operator()(MastheadHeaderSet& set, std::uint32_t supportedVersion);

    // Gives every field of the bound set its reset value (empty texts, zero integers).
    void Reset() override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;

private:
    MastheadHeaderSet& Set() const;

    MastheadHeaderSet* set_ = nullptr;
    BoundedCopy copy_;
    IntegerMaker integer_;
};
