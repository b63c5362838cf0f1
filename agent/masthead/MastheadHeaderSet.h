// MastheadHeaderSet: the values of a masthead's header fields that the agent reads, and
// MastheadHeaderSetMaker, which fills a set from the fields as the masthead reader delivers them.
// Bounded text fields keep at most their capacity; further bytes are dropped without notice.
// Field names outside the vocabulary are ignored.
#pragma once

#include "agent/masthead/MastheadHeaderReceiver.h"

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
    // Empties its text at Start and appends what fits within the capacity.
    class BoundedCopy : public DataReceiver {
    public:
        void Bind(std::string& target, std::size_t capacity);
        void Start() override;
        void Receive(ConstData bytes) override;
        void ReceiveEnd() override {}
        using DataReceiver::Receive;

    private:
        std::string* target_ = nullptr;
        std::size_t capacity_ = 0;
    };

    // Reads an unsigned 32-bit decimal number: digits accumulate, spaces and tabs are skipped
    // anywhere; any other byte or a value above the 32-bit range makes the text no number. At
    // ReceiveEnd the target takes the value only when a digit was seen and the text is a number;
    // otherwise it keeps its value.
    class IntegerMaker : public DataReceiver {
    public:
        void Bind(std::uint32_t& target) { target_ = &target; }
        void Start() override;
        void Receive(ConstData bytes) override;
        void ReceiveEnd() override;
        using DataReceiver::Receive;

    private:
        std::uint32_t* target_ = nullptr;
        std::uint32_t value_ = 0;
        bool digitSeen_ = false;
        bool notANumber_ = false;
    };

    MastheadHeaderSet& Set() const;

    MastheadHeaderSet* set_ = nullptr;
    BoundedCopy copy_;
    IntegerMaker integer_;
};
