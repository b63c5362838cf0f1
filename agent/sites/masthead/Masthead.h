// Masthead: the typed content of one verified masthead, and its reader Load, which reads and
// verifies the masthead file, fills every field from the header fields of its signed entity and
// its authorising signer, and checks that the gather location is not a local file. The body
// parts are not kept: ReadDescription and OperatorSet read them back from the loaded file at the
// positions Load recorded.
//
// Load throws only NoAuthorizedSignature (NoVerifiedSignature among them) and
// InvalidMastheadError; every other failure of the reading becomes InvalidMastheadError. A
// failed Load leaves the masthead NotVerified and every field but the part set as it was.
#pragma once

#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/masthead/MastheadOperatorSet.h"
#include "agent/sites/masthead/MastheadPartLocator.h"
#include "agent/sites/masthead/MastheadTypes.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <vector>

// The masthead is of no recognised kind, or its gather location is missing or a local file, or
// it could not be read. Its message is its class name, then ": " and why when that is known.
class InvalidMastheadError : public DebuggableException {
public:
    InvalidMastheadError() = default;
    explicit InvalidMastheadError(const std::string& why);
    const char* what() const noexcept override;
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    std::string message_;
};

class Masthead {
public:
    enum class AuthorizationState : std::uint32_t { NotVerified = 0, Verified = 2 };

    Masthead() = default;

    // Reads and verifies `file`; `base` is where a relative gather URL would resolve (callers
    // pass the masthead file itself); `guard` evaluates the masthead's relevance.
    void Load(const FileLocation& base, const FileLocation& file, MastheadRelevanceGuard& guard);

    // Assigns every field read from the header set (percent-decoding the texts the masthead
    // shows) with the kind, the relevance result, the registrar's serial number and the owner's
    // common name, and counts the change.
    void Set(const MastheadHeaderSet& headers, MastheadType type, bool isRelevant,
             std::int32_t registrarSerial, const std::string& ownerName);
    void Reset();

    void AddCertRetiredURL(const URL& url) { certRetiredURLs.push_back(url); }
    void AddActionLockOmitSite(const UStringRef<UTF8>& site);
    void AddSigner(const UStringRef<UTF8>& signer);
    bool IsAuthorized() const { return authorizationState == AuthorizationState::Verified; }
    // The name a site shows for its publisher: the organisation's common name, else the
    // organisation up to its first ",".
    std::string OrganizationName() const;
    void SetURL(const URL& url) { gatherURL = url; }

    // The description part's bytes read from `file` (the loaded file); empty without one.
    std::string ReadDescription(const FileLocation& file) const;
    // Loads the operator-list part of `file` into `operators` (percent-decoding on) and returns
    // the result; false without touching the set when the masthead has no operator list.
    bool OperatorSet(const FileLocation& file, MastheadOperatorSet& operators) const;

    std::string organizationCommonName;
    std::string organization;
    std::string from;
    std::string ownerCommonName;
    std::string subject;
    std::string webPage;
    std::string bbs;
    URL location;
    URL gatherURL;
    std::string siteName;
    TimeInterval updateFrequency;
    std::string codicil;
    std::string assertion;
    URL absoluteDirectory;
    std::string date;
    VersionComparison versionComparison = VersionComparison::None;
    bool relevant = true;
    std::string actionLockController;
    std::string actionLockInitial;
    MastheadType mastheadType = MastheadType::None;
    URL reportURL;
    URL mirrorGatherURL;
    URL mirrorDownloadURL;
    URL registrationURL;
    std::uint32_t siteSerialNumber = 0;
    std::int32_t registrarSerialNumber = 0;
    MastheadPartSet partSet;
    std::uint32_t changeCount = 0;
    AuthorizationState authorizationState = AuthorizationState::NotVerified;
    // Whether the last Load failed because a signature did not match the signed content (it
    // throws InvalidMastheadError then, as for any other unreadable masthead).
    bool badSignature = false;
    std::vector<URL> certRetiredURLs;
    std::vector<std::string> actionLockOmitSites;
    std::vector<std::string> signers;
    bool requireFIPSCryptography = false;
    bool requireTLS12 = false;
    std::vector<std::string> downloadHashAlgorithms;
    std::vector<std::string> signatureHashAlgorithms;
    std::string tlsCiphers;
    bool archiveAllowUTF8 = false;
    std::string zqvCharset;
    std::string reportCharset;
    std::string minimumSupportedClientLevel;
    std::string minimumSupportedRelayLevel;
    std::string fallbackServer;

private:
    // Throws InvalidMastheadError when the gather URL (or, without one, the site location) is
    // missing or resolves against `base` to a local file.
    static void CheckGatherLocation(const FileLocation& base, const MastheadHeaderSet& headers);
    // The bytes of one recorded part of `file`.
    static std::string PartBytes(const FileLocation& file, const MastheadPartSet::Range& range);
};
