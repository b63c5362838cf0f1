// MastheadHeaderSet: the values of a masthead's header fields, and MastheadHeaderSetMaker, which
// fills a set from the fields as the masthead reader delivers them. Field names are compared in
// lower case, exactly; names outside the vocabulary are ignored. Bounded text fields keep at most
// their capacity; further bytes are dropped without notice. No bad value is an error except the
// interval text of the two client-certificate fields, whose parser failure ends the read.
#pragma once

#include "agent/masthead/MastheadHeaderReceiver.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/mime/BoundedCopy.h"
#include "foundation/formats/mime/IntegerMaker.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The masthead's version against the supported one.
enum class VersionComparison : std::uint32_t { None = 0, Older = 1, Equal = 2, Newer = 3 };

// The client-certificate validities of subsystem 24's defaults.
inline constexpr TimeInterval DefaultClientCertificateValidity{398LL * 86400 * 1000000};
inline constexpr TimeInterval LegacyClientCertificateValidity{10LL * 365 * 86400 * 1000000};
inline constexpr TimeInterval DefaultClientCertificateRefreshBeforeExpirationPeriod{45LL * 86400 *
                                                                                    1000000};

struct MastheadHeaderSet {
    static constexpr std::size_t textCapacity = 256;
    static constexpr std::size_t longTextCapacity = 512;
    static constexpr std::size_t lockCapacity = 32;
    static constexpr std::size_t charsetCapacity = 256;
    static constexpr std::size_t clientLevelCapacity = 8;
    static constexpr std::size_t relayLevelCapacity = 16;

    // Set when a maker is bound to the set.
    std::uint32_t supportedMastheadVersion = 0;
    std::string organizationCommonName; // "x-organization-common-name"
    std::string organization;           // "organization"
    std::string from;                   // "from"
    std::string subject;                // "subject"
    std::string webPage;                // "x-web-page"
    std::string bbs;                    // "x-dravin-site-bbs"
    std::string location;               // "x-dravin-site-location"
    std::string gatherURL;              // "x-dravin-site-gather-url"
    std::string siteName;               // "x-dravin-site-name"
    // "x-dravin-site-update-frequency": a period word; one day when unknown or absent.
    TimeInterval updateFrequency{86400LL * 1000000};
    std::string absoluteDirectory; // "x-site-location-absolute-directory"
    std::string date;              // "date"
    std::string assertion;         // "x-dravin-site-assertion", 512 bytes
    std::string codicil;           // "x-dravin-site-codicil", 512 bytes
    std::string reportURL;         // "x-dravin-site-report-url"
    std::string mirrorGatherURL;   // "x-zel-mirror-gather-url"
    std::string mirrorDownloadURL; // "x-zel-mirror-download-url"
    std::string registrationURL;   // "x-dravin-site-registration-url"
    // "x-relevant-when": the last one, unbounded UTF-8.
    std::string relevanceText;
    std::string actionLockController; // "x-zel-action-lock-controller", 32 bytes
    std::string actionLockInitial;    // "x-zel-action-lock-initial", 32 bytes
    // "x-zel-action-lock-omit-site": the latest value here, the earlier ones in omitSites.
    mutable std::string pendingOmitSite;
    mutable std::vector<std::string> omitSites;
    // "x-dravin-site-download-hash-algorithms" and "…-signature-hash-algorithms": the raw value
    // until the list is first asked for.
    mutable std::string downloadHashAlgorithmText;
    mutable std::vector<std::string> downloadHashAlgorithmList;
    mutable std::string signatureHashAlgorithmText;
    mutable std::vector<std::string> signatureHashAlgorithmList;
    std::string tlsCiphers;                                        // "x-zel-tls-ciphers", unbounded
    std::uint32_t siteSerialNumber = 0;                            // "x-dravin-site-serial-number"
    VersionComparison versionComparison = VersionComparison::None; // "…-masthead-version"
    std::uint32_t uniqueSiteID = 0;                                // "x-dravin-site-unique-site-id"
    std::uint32_t requireFIPSCryptography = 0;   // "x-zel-require-fips-cryptography"
    std::uint32_t requireTLS12 = 0;              // "x-zel-require-tls12"
    std::uint32_t archiveAllowUTF8 = 0;          // "x-zel-archive-allow-utf-8"
    std::string zqvCharset;                      // "x-zel-zqv-charset"
    std::string reportCharset;                   // "x-zel-report-charset"
    std::string minimumSupportedClientLevel;     // "x-zel-minimum-supported-client-level", 8
    std::string minimumSupportedRelayLevel;      // "x-zel-minimum-supported-relay-level", 16
    std::string fallbackServer;                  // "x-zel-fallback-server"
    TimeInterval clientCertificateMaxValidity;   // "x-zel-client-certificate-max-validity"
    TimeInterval clientCertificateRefreshBefore; // "x-zel-client-certificate-refresh-before"

    // Moves a pending omit site to the end of the list, then the number of omit sites.
    std::size_t GetOmitCount() const;
    // An omit site; call GetOmitCount first. The index must be below the count.
    const std::string& GetOmit(std::size_t index) const;
    // The digest names of the field, split at ";" and trimmed; "sha256", "sha1" when the field
    // is absent or gives no name.
    const std::vector<std::string>& GetDownloadHashAlgorithmList() const;
    const std::vector<std::string>& GetSignatureHashAlgorithmList() const;
    // The list lacks the exact name "sha1".
    bool DisableSHA1Downloads() const;
    bool DisableSHA1Signatures() const;
};

// The interval of a period word, lowercased ("week", "two days" …); one day for any other text.
class MastheadPeriodMaker : public DataReceiver {
public:
    static constexpr std::size_t wordCapacity = 16;

    DataReceiver& operator()(TimeInterval& target);
    void Start() override;
    void Receive(ConstData bytes) override { copy_.Receive(bytes); }
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    TimeInterval* target_ = nullptr;
    std::string word_;
    BoundedCopy copy_;
};

// The interval of a text of the interval language ("2 days", "1 day, 12:00:00"); other text
// throws the parser's failure at ReceiveEnd.
class MastheadTimeIntervalMaker : public DataReceiver {
public:
    DataReceiver& operator()(TimeInterval& target);
    void Start() override { text_.clear(); }
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    TimeInterval* target_ = nullptr;
    std::string text_;
};

// Compares a version number with the supported one: equal makes Equal whatever came before;
// otherwise the first valid number decides (Older, Newer). An invalid number changes nothing.
class VersionComparisonMaker : public DataReceiver {
public:
    DataReceiver& operator()(std::uint32_t supportedVersion, VersionComparison& target);
    void Start() override;
    void Receive(ConstData bytes) override { number_.Receive(bytes); }
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    std::uint32_t supported_ = 0;
    VersionComparison* target_ = nullptr;
    IntegerMaker number_;
};

// Where a masthead's relevance goes besides the header set: reset at every signed entity, fed
// every "x-relevant-when" value, and asked whether the masthead is relevant.
class MastheadRelevanceGuard {
public:
    virtual ~MastheadRelevanceGuard() = default;
    virtual void Reset() = 0;
    virtual DataReceiver& Receiver() = 0;
    // Evaluates what was received: whether the masthead is relevant.
    virtual bool TestRelevance() = 0;
};

// The guard of a process or command that evaluates no relevance: every masthead is relevant.
class EveryMastheadRelevant final : public MastheadRelevanceGuard {
public:
    // optional: the guard keeps nothing of what it is fed, so there is nothing to reset.
    void Reset() override {}
    DataReceiver& Receiver() override { return DataReceiver::Ignore(); }
    // optional: a process that evaluates no relevance takes every masthead as relevant, which is
    // this guard's meaning
    bool TestRelevance() override { return true; }
};

class MastheadHeaderSetMaker : public MastheadHeaderReceiver {
public:
    // Without a guard the relevance text only reaches the header set.
    MastheadHeaderSetMaker() = default;
    explicit MastheadHeaderSetMaker(MastheadRelevanceGuard& guard) : guard_(&guard) {}
    MastheadHeaderSetMaker(const MastheadHeaderSetMaker&) = delete;
    MastheadHeaderSetMaker& operator=(const MastheadHeaderSetMaker&) = delete;

    // Binds the maker to `set` and stores the supported masthead version in it.
    MastheadHeaderReceiver& operator()(MastheadHeaderSet& set, std::uint32_t supportedVersion);

    // Resets the guard and gives every field of the bound set its reset value.
    void Reset() override;
    DataReceiver& StartField(std::uint64_t position, ConstData name) override;
    // The guard's answer; StreamTargetNotSet without a guard.
    bool TestRelevance();

private:
    // Replaces a text with the whole value.
    class WholeCopy : public DataReceiver {
    public:
        DataReceiver& operator()(std::string& target);
        void Start() override { target_->clear(); }
        void Receive(ConstData bytes) override;
        void ReceiveEnd() override {}
        using DataReceiver::Receive;

    private:
        std::string* target_ = nullptr;
    };
    // Gives a value to two receivers.
    class Tee : public DataReceiver {
    public:
        DataReceiver& operator()(DataReceiver& first, DataReceiver& second);
        void Start() override;
        void Receive(ConstData bytes) override;
        void ReceiveEnd() override;
        using DataReceiver::Receive;

    private:
        DataReceiver* first_ = nullptr;
        DataReceiver* second_ = nullptr;
    };

    MastheadHeaderSet& Set() const;

    MastheadRelevanceGuard* guard_ = nullptr;
    MastheadHeaderSet* set_ = nullptr;
    BoundedCopy copy_;
    IntegerMaker integer_;
    WholeCopy whole_;
    WholeCopy relevanceCopy_;
    Tee tee_;
    MastheadPeriodMaker period_;
    MastheadTimeIntervalMaker interval_;
    VersionComparisonMaker version_;
};
