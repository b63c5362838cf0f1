// Action files: their signature check against the action masthead, the locating of the script in
// an action message, and the user-interface flags.
#include "agent/actions/manager/ActionFileParsing.h"

#include "agent/actions/SignedActionFile.h"
#include "agent/actions/context/UnknownCommandBehavior.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionMastheadKeys.h"
#include "agent/actions/prefetch/MirrorDownloadActionParser.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteType.h"
#include "agent/sites/advice/ActionContent.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/filelist/FileListSignaturePolicy.h"
#include "agent/sites/masthead/SiteCertificates.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/UnixFileLoop.h"

#include <memory>

namespace {

// The site folder's "*_crt.dat" certificates, those that read; without any such file the
// certificates of its "CertStore.dat" (none when that does not read either).
AutoX509Stack SiteCertificateStack(const FileLocation& siteFolder) {
    AutoX509Stack stack = CreateX509Stack();
    bool found = false;
    UnixPlatform::FileLoop loop;
    for (loop.Start(siteFolder, false, U8("*_crt.dat")); loop.Unfinished(); ++loop) {
        if (!loop.Current().IsFile()) continue;
        found = true;
        try {
            PushX509(stack, ReadX509File(loop.Current().Location()).Get());
        } catch (...) {
            // An unreadable certificate file is passed over.
        }
    }
    if (found) return stack;
    try {
        return ReadX509StackFile(siteFolder.Child(U8("CertStore.dat")));
    } catch (...) {
        return CreateX509Stack();
    }
}

std::string SignerNameOf(X509* certificate) {
    const ConstData named = FirstNameWithHead(certificate, ConstData("DBName:"));
    if (named.Size() != 0)
        return std::string(reinterpret_cast<const char*>(named.begin()), named.Size());
    const ConstData common = CommonName(certificate);
    return std::string(reinterpret_cast<const char*>(common.begin()), common.Size());
}

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Past white space, then one digit 0 or 1 into `flag`; false when there is none.
bool ReadFlag(std::string_view text, std::size_t& at, bool& flag) {
    while (at < text.size() && IsAsciiSpace(text[at]))
        ++at;
    if (at >= text.size() || (text[at] != '0' && text[at] != '1')) return false;
    flag = text[at++] == '1';
    return true;
}

bool ReadComma(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsAsciiSpace(text[at]))
        ++at;
    if (at >= text.size() || text[at] != ',') return false;
    ++at;
    return true;
}

} // namespace

bool VerifyActionFileSignature(const FileLocation& masthead, const FileLocation& actionFile,
                               const SiteType& type, std::string_view siteTag,
                               const FileLocation& siteFolder, std::string& signerName) {
    // Borrowed by the policy below: held until the check is done.
    const std::shared_ptr<const SignatureSet> keys = ActionMastheadKeys::The().Of(masthead);
    // A mailbox site's content is signed for no one site in particular.
    const std::string tag = type.IsMailboxSite() ? std::string() : std::string(siteTag);
    FileListSignaturePolicy policy(type.IsActionSite(), type.GetSequenceNumber(),
                                   type.IsOperatorSite(), true, tag);
    policy.SetKeys(*keys);
    policy.IgnoreTimeErrors();
    AutoX509Stack certificates = SiteCertificateStack(siteFolder);
    SignatureSet signatures;
    ReadActionFile(actionFile, policy, signatures, certificates.Get());
    if (signatures.AuthorizedSignerCount() > 0) {
        X509* signer = X509StackAt(signatures.AuthorizedSigner(0), 0);
        if (signer != nullptr) signerName = SignerNameOf(signer);
    }
    return true;
}

bool VerifyActionFileSignature(const FileLocation& actionFile, const Site* site,
                               std::string& signerName) {
    if (site == nullptr) return false;
    return VerifyActionFileSignature(UnixPlatform::ActionMasthead(), actionFile, site->m_siteType,
                                     UTF8ToStd(site->SiteTag()), site->StorageFolder(), signerName);
}

bool ParseAction(const MessageLocation& location, Range<std::uint64_t>& scriptRange,
                 Range<std::uint64_t>& descriptionRange, std::string& title) {
    scriptRange = {};
    descriptionRange = {};
    ActionContent content;
    const std::uint64_t start = location.Start();
    try {
        const ActionContentFiller filler(content, location.File(), start, location.GetRange().end);
        if (filler.FoundNewStyleAnalysis() || filler.FoundAnalysisTemplate()) return false;
    } catch (const class FileIOError&) {
        const MessageFileError error = MessageFileError::FromCurrentException(location.File());
        ContentLog::MakeEntry("MFE: Turning FileIOError into MessageFileError in ParseAction");
        throw error;
    } catch (const MessageFileError&) {
        throw;
    } catch (...) {
        return false;
    }
    if (content.topType != MIMEType(ActionContentType::multipartRelated) || content.Count() != 1 ||
        content[0].type != MIMEType(ActionContentType::ridezeviAction))
        return false;
    scriptRange = {start + content[0].bodyPosition, start + content[0].endPosition};
    if (content.descriptionStart != 0 && content.descriptionStart != content.descriptionEnd)
        descriptionRange = {start + content.descriptionStart, start + content.descriptionEnd};
    title = content.title;
    return true;
}

void CallParseAction(const MessageLocation& location, Range<std::uint64_t>& scriptRange,
                     Range<std::uint64_t>& descriptionRange, std::uint64_t actionId,
                     RelevantActionItem* item, std::string& title) {
    if (!ParseAction(location, scriptRange, descriptionRange, title)) {
        PendingList::RemoveFromList(actionId);
        throw ActionSyntaxError(0);
    }
    if (item == nullptr) return;
    // The next download check reads the script afresh.
    item->syntaxCheckPending = true;
    item->hasDownloads = false;
    item->blockMark = false;
    item->downloads.clear();
}

void SyntaxCheckAction(std::string_view script, std::string_view siteText, bool& hasDownloads,
                       bool& blockMark) {
    MirrorDownloadActionParser parser;
    DownloadList list;
    WinVersion version;
    parser.BuildMirrorDownloadList(script, list, version, hasDownloads, 0, true,
                                   UnknownCommandBehavior::ThrowOnUnknownCommands(), 0, false,
                                   siteText);
    blockMark = parser.hasPrefetchBlock;
}

bool IsActionLockActive(OptionsManager& options, Instant serverDate) {
    ActionLockValue lock;
    if (!options.GetActionLockExpireDate(lock)) return false;
    return lock.HoldsAt(serverDate);
}

bool IsActionLockActive(bool actionSite, std::string_view siteUrl, OptionsManager& options,
                        Instant serverDate) {
    if (actionSite || options.GetActionLockOmitSite(siteUrl)) return false;
    return IsActionLockActive(options, serverDate);
}

bool IsActionLockActive(const Site* site) {
    return IsActionLockActive(site->m_siteType.IsActionSite(), UTF8ToStd(site->SiteLocatorText()),
                              OptionsManager::The(),
                              RegistrationManager::The().GetApparentServerDate());
}

bool IsActionLockActive() {
    return IsActionLockActive(OptionsManager::The(),
                              RegistrationManager::The().GetApparentServerDate());
}

bool LockedSiteAction(MIMEType scriptType, std::string_view script) {
    static const MIMEType shell(
        MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
    if (scriptType != shell) return false;
    return ActionShellCommand::ShellCommandsAllowedInSiteLockedMode(script);
}

bool ParseActionUI(std::string_view text, ActionData& data) {
    std::size_t at = 0;
    bool first = false;
    if (!ReadFlag(text, at, first)) return false;
    data.uiFlagsGiven = true;
    data.uiFlag1 = first;
    return ReadComma(text, at) && ReadFlag(text, at, data.uiFlag2) && ReadComma(text, at) &&
           ReadFlag(text, at, data.uiFlag3);
}
