// The action masthead's keys, verified once for each content of the masthead file, each set of
// allowed signature algorithms and each state of the revocation store.
#include "agent/actions/manager/ActionMastheadKeys.h"

#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/MastheadTypes.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/StringReceiver.h"

namespace {

// The masthead header set form that the action masthead is read in.
constexpr std::uint32_t cActionMastheadVersion = 2;

std::string FileBytes(const FileLocation& file) {
    std::string bytes;
    StringReceiver receiver(bytes);
    ReadFile(file, receiver, 0, nullptr);
    return bytes;
}

std::shared_ptr<const SignatureSet> VerifiedKeys(const std::string& masthead) {
    auto keys = std::make_shared<SignatureSet>();
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    IgnoredMastheadBody body;
    MastheadSignaturePolicy policy;
    ReadMasthead(masthead, maker(headers, cActionMastheadVersion), body, *keys,
                 policy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
    return keys;
}

} // namespace

ActionMastheadKeys& ActionMastheadKeys::The() {
    static ActionMastheadKeys keys;
    return keys;
}

std::shared_ptr<const SignatureSet> ActionMastheadKeys::Of(const FileLocation& masthead) {
    std::string bytes = FileBytes(masthead);
    HashAlgorithms algorithms = AllowableHashAlgorithms::The().GetSignatureAlgorithms();
    const X509RevocationStore& revocations = X509RevocationStore::The();
    const std::lock_guard<std::mutex> guard(lock_);
    if (keys_ && bytes == bytes_ && algorithms == algorithms_ &&
        revocations.ChangeCount() == revocationChanges_)
        return keys_;
    keys_.reset();
    ++verifications_;
    std::shared_ptr<const SignatureSet> verified = VerifiedKeys(bytes);
    // Taken after the verification, which offers the masthead's own revocation lists to the store:
    // a second verification of the same bytes would find the store in this state.
    revocationChanges_ = revocations.ChangeCount();
    bytes_ = std::move(bytes);
    algorithms_ = std::move(algorithms);
    keys_ = verified;
    return verified;
}

std::uint64_t ActionMastheadKeys::Verifications() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return verifications_;
}
