// Loading a masthead: reading and verifying the file, the kind and the authorising signer, the
// relevance, the gather-location check, and the fields.
#include "agent/sites/masthead/Masthead.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLResolution.h"
#include "foundation/formats/url/UnixFileURL.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/StringReceiver.h"

#include <string>
#include <string_view>
#include <typeinfo>

namespace {

// Turns a verified masthead file into the fields of a Masthead, or refuses it with an exception
// that says why. Load reads the headers, part ranges and signatures in one pass, picks the signer,
// tests the relevance and the gather location, and only then lets Set copy the headers into the
// fields. Text fields are percent-decoded on the way, while URL fields keep their encoded form.
// The part ranges noted by Load are used later to read the description and the operator list from
// the file, so those calls need the same file.
std::string MastheadDecoded(const std::string& text) {
    return PercentDecode(ConstData(std::string_view(text)));
}

std::string MastheadTextOf(ConstData bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

URL MastheadURLOf(const std::string& text) {
    return URL(ConstData(std::string_view(text)));
}

// Whether `reference`, resolved against the file URL `base`, names a local file.
bool ResolvesToLocalFile(const std::string& reference, const URL& base) {
    const URL resolved = MastheadURLOf(reference) + base;
    const URLInfo info(resolved);
    // With no scheme even after resolving, the reference is treated as local, which makes the
    // callers refuse it.
    if (!info.HasScheme()) return true;
    const UStringRef<UTF8> scheme = info.Scheme();
    // Letter case is ignored, so "FILE:" is caught as well.
    return Ascii::EqualIgnoringCase(ConstData(scheme.begin(), scheme.SizeInUnits()),
                                    ConstData("file"));
}

} // namespace

std::string Masthead::OrganizationName() const {
    if (!organizationCommonName.empty()) return organizationCommonName;
    // "Example Org, Some City" gives "Example Org"; without a comma, find returns npos and the
    // whole text is kept.
    return organization.substr(0, organization.find(','));
}

void Masthead::Load(const FileLocation& base, const FileLocation& file,
                    MastheadRelevanceGuard& guard) {
    // Both are reset before anything can fail, so an earlier success cannot show through a failed
    // load.
    authorizationState = AuthorizationState::NotVerified;
    badSignature = false;
    try {
        MastheadHeaderSet headers;
        // The guard goes in with the maker because TestRelevance below works on the headers that
        // this maker gathered.
        MastheadHeaderSetMaker maker(guard);
        MastheadSignaturePolicy policy;
        SignatureSet signatures;
        MastheadPartLocator locator;
        ReadMasthead(file, maker(headers, 2), locator(partSet), signatures,
                     policy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
        const MastheadType type = GetMastheadType(signatures);
        if (type == MastheadType::None)
            throw InvalidMastheadError("its signer is of no masthead kind");
        const unsigned long accepted = signatures.AuthorizedSignerCount();
        // This must come before the subtraction below: the count is unsigned, and 0 - 1 would wrap
        // round to a huge index.
        if (accepted == 0) throw NoAuthorizedSignature();
        // With several accepted signers the last one decides: with 3 accepted, index 2 supplies
        // the registrar's serial and the owner's name.
        stack_st_X509* chain = signatures.AuthorizedSigner(accepted - 1);
        const std::int32_t registrarSerial =
            static_cast<std::int32_t>(SerialNumber(RegistrarCertificate(chain)));
        const std::string ownerName = MastheadTextOf(FirstCommonName(OwnerCertificate(chain)));
        const bool isRelevant = maker.TestRelevance();
        // The location is checked before anything is assigned, so that a masthead refused here
        // is neither changed nor left Verified.
        CheckGatherLocation(base, headers);
        Set(headers, type, isRelevant, registrarSerial, ownerName);
        // The list is replaced and not added to, so loading twice does not double its sites.
        actionLockOmitSites.clear();
        const std::size_t omitted = headers.GetOmitCount();
        for (std::size_t i = 0; i < omitted; ++i)
            actionLockOmitSites.push_back(headers.GetOmit(i));
        // Set last, so that any exception above leaves the state at NotVerified.
        authorizationState = AuthorizationState::Verified;
    } catch (const NoAuthorizedSignature&) {
        // Passed on unchanged so that callers can tell a missing signer from an invalid masthead;
        // a later handler would otherwise replace it.
        throw;
    } catch (const InvalidMastheadError&) {
        // The refusals thrown above already carry their reason and are not wrapped a second time.
        throw;
    } catch (const PKCS7SignatureVerifyFailed& error) {
        // Only a signature that fails to verify sets this flag; an unreadable file or a refused
        // location leaves it false.
        badSignature = true;
        throw InvalidMastheadError(std::string("its signature does not verify (") + error.what() +
                                   ")");
    } catch (const std::exception& error) {
        throw InvalidMastheadError(std::string("it cannot be read (") + error.what() + ")");
    } catch (...) {
        // Nothing is known about an exception of another type, so no reason is given and what()
        // falls back to the base class's text.
        throw InvalidMastheadError();
    }
}

InvalidMastheadError::InvalidMastheadError(const std::string& why)
    : message_(std::string(DemangledTypeName(typeid(InvalidMastheadError))) + ": " + why) {}

const char* InvalidMastheadError::what() const noexcept {
    // The pointer refers to this object's own string and is valid only as long as the exception.
    return message_.empty() ? DebuggableException::what() : message_.c_str();
}

UStringRef<UTF8> InvalidMastheadError::uwhat() const noexcept {
    return message_.empty() ? DebuggableException::uwhat() : StdToUTF8Ref(message_);
}

void Masthead::CheckGatherLocation(const FileLocation& base, const MastheadHeaderSet& headers) {
    // The base becomes a file URL so that a relative reference resolves to a local file and is
    // refused.
    const URL baseURL = MakeFileURL(base);
    if (!headers.gatherURL.empty()) {
        if (ResolvesToLocalFile(headers.gatherURL, baseURL))
            throw InvalidMastheadError("its gather URL names a local file");
        // A gather URL takes precedence: once it is accepted, the location header is not looked
        // at, even if it is empty or local.
        return;
    }
    // The emptiness test gives the headers no way to name neither place: one of the two must be
    // present and point elsewhere than to a file.
    if (headers.location.empty() || ResolvesToLocalFile(headers.location, baseURL))
        throw InvalidMastheadError("it names no gather location elsewhere than a local file");
}

void Masthead::Set(const MastheadHeaderSet& headers, MastheadType type, bool isRelevant,
                   std::int32_t registrarSerial, const std::string& ownerName) {
    // The order of these assignments does not matter, but all checks must be over by now, since
    // the old values are overwritten one by one.
    organizationCommonName = MastheadDecoded(headers.organizationCommonName);
    organization = MastheadDecoded(headers.organization);
    from = MastheadDecoded(headers.from);
    ownerCommonName = MastheadDecoded(ownerName);
    subject = MastheadDecoded(headers.subject);
    webPage = MastheadDecoded(headers.webPage);
    bbs = MastheadDecoded(headers.bbs);
    location = MastheadURLOf(headers.location);
    gatherURL = MastheadURLOf(headers.gatherURL);
    siteName = MastheadDecoded(headers.siteName);
    updateFrequency = headers.updateFrequency;
    codicil = MastheadDecoded(headers.codicil);
    assertion = MastheadDecoded(headers.assertion);
    absoluteDirectory = MastheadURLOf(headers.absoluteDirectory);
    date = MastheadDecoded(headers.date);
    versionComparison = headers.versionComparison;
    relevant = isRelevant;
    actionLockController = headers.actionLockController;
    actionLockInitial = headers.actionLockInitial;
    mastheadType = type;
    reportURL = MastheadURLOf(headers.reportURL);
    mirrorGatherURL = MastheadURLOf(headers.mirrorGatherURL);
    mirrorDownloadURL = MastheadURLOf(headers.mirrorDownloadURL);
    registrationURL = MastheadURLOf(headers.registrationURL);
    siteSerialNumber = headers.siteSerialNumber;
    registrarSerialNumber = registrarSerial;
    // The header keeps these switches as numbers; any value other than 0 turns them on.
    requireFIPSCryptography = headers.requireFIPSCryptography != 0;
    requireTLS12 = headers.requireTLS12 != 0;
    downloadHashAlgorithms = headers.GetDownloadHashAlgorithmList();
    signatureHashAlgorithms = headers.GetSignatureHashAlgorithmList();
    tlsCiphers = headers.tlsCiphers;
    archiveAllowUTF8 = headers.archiveAllowUTF8 != 0;
    zqvCharset = headers.zqvCharset;
    reportCharset = headers.reportCharset;
    minimumSupportedClientLevel = headers.minimumSupportedClientLevel;
    minimumSupportedRelayLevel = headers.minimumSupportedRelayLevel;
    fallbackServer = headers.fallbackServer;
    // Counts completed assignments, so comparing two readings tells whether the fields were loaded
    // again in between. A refused load does not reach this line.
    ++changeCount;
}

void Masthead::Reset() {
    // The members are listed by hand, here and below, so a new field is reset only if it is added
    // to the right list.
    for (std::string* text :
         {&organization, &from, &subject, &webPage, &bbs, &siteName, &codicil, &assertion, &date,
          &actionLockController, &actionLockInitial, &tlsCiphers, &zqvCharset, &reportCharset,
          &minimumSupportedClientLevel, &minimumSupportedRelayLevel, &fallbackServer})
        text->clear();
    for (URL* url : {&location, &gatherURL, &absoluteDirectory, &reportURL, &mirrorGatherURL,
                     &mirrorDownloadURL, &registrationURL})
        *url = URL();
    certRetiredURLs.clear();
    actionLockOmitSites.clear();
    signers.clear();
    downloadHashAlgorithms.clear();
    signatureHashAlgorithms.clear();
    // The LL suffix makes the product 64 bits wide: 86,400,000,000 does not fit in a 32-bit int.
    updateFrequency = TimeInterval(86400LL * 1000000);
    versionComparison = VersionComparison::None;
    // A masthead without content counts as relevant, but it is also NotVerified and of no kind.
    relevant = true;
    mastheadType = MastheadType::None;
    authorizationState = AuthorizationState::NotVerified;
    requireFIPSCryptography = false;
    requireTLS12 = false;
}

void Masthead::AddActionLockOmitSite(const UStringRef<UTF8>& site) {
    // The bytes are copied, so the caller's text need not outlive the call. Duplicates are kept,
    // and the next successful Load replaces the list.
    actionLockOmitSites.emplace_back(reinterpret_cast<const char*>(site.begin()),
                                     site.SizeInUnits());
}

void Masthead::AddSigner(const UStringRef<UTF8>& signer) {
    // Load leaves this list alone; Reset is what empties it.
    signers.emplace_back(reinterpret_cast<const char*>(signer.begin()), signer.SizeInUnits());
}

std::string Masthead::PartBytes(const FileLocation& file, const MastheadPartSet::Range& range) {
    std::string bytes;
    StringReceiver receiver(bytes);
    // The range is half-open and counted in bytes of the file: start 100 and end 130 give the 30
    // bytes from 100 to 129.
    ReadFile(file, receiver, range.start, range.end, nullptr);
    return bytes;
}

std::string Masthead::ReadDescription(const FileLocation& file) const {
    // A masthead without this part gives an empty text, and the file is not opened.
    if (partSet.description.IsEmpty()) return {};
    return PartBytes(file, partSet.description);
}

bool Masthead::OperatorSet(const FileLocation& file, MastheadOperatorSet& operators) const {
    // False here means that there is no operator list, and `operators` is left as the caller
    // passed it.
    if (partSet.operatorList.IsEmpty()) return false;
    const std::string text = PartBytes(file, partSet.operatorList);
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    // The view points into `text`, which lives until the loading is done; its result is handed on
    // as the answer.
    return operators.LoadMastheadOperatorSet(UStringRef<UTF8>(begin, begin + text.size()), true);
}
