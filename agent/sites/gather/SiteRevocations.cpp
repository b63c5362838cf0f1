// The site revocation update and the site-level relevance check.
#include "agent/sites/gather/SiteRevocations.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/crls/CRLFiles.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/Site.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/GatherHookCalls.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileutil/CpuBudget.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

SiteGatherHooks installedHooks;

constexpr std::uint32_t siteRelevanceKnown = 1;
constexpr std::uint32_t siteRelevant = 2;

// "ComputersRevoked.crl" could not be read; its text is the reader's.
class ComputersRevokedUnreadable : public std::exception {
public:
    explicit ComputersRevokedUnreadable(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// The reader's failure ends the update instead of passing as an empty list.
void RefuseUnreadableComputersRevoked(const UStringRef<UTF8>& text) {
    throw ComputersRevokedUnreadable(UTF8ToStd(text));
}

bool IsFileNamed(const FileItem& item, const char* suffix) {
    const std::string name = UTF8ToStd(item.Name().NameURef());
    const std::string end = suffix;
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0 && item.IsFile();
}

bool FileExists(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    return info.Set(location) == 0 && info.Exists();
}

// Every 16th folder entry of both passes lets the processor budget catch up.
class EntryPacer {
public:
    void Next() {
        if (++count_ % 16 == 0 && GetSiteGatherHooks().budget)
            GetSiteGatherHooks().budget->Balance();
    }

private:
    std::uint32_t count_ = 0;
};

void LogRevokedComputers(X509_CRL* crl) {
    OPENSSL_STACK* revoked = Crypto().X509_CRL_get_REVOKED(crl);
    const int count = revoked ? Crypto().sk_num(revoked) : 0;
    for (int i = 0; i < count; ++i) {
        auto* entry = static_cast<X509_REVOKED*>(Crypto().sk_value(revoked, i));
        SettingsDebugMessage("Revoked computer " +
                             std::to_string(AsLong(const_cast<ASN1_INTEGER*>(
                                 Crypto().X509_REVOKED_get0_serialNumber(entry)))));
    }
}

void UpdateRevocationStoreOrThrow(const Site& site, SignatureAcceptancePolicy& policy) {
    const FileLocation& folder = site.m_siteFolder;
    X509RevocationStore& store = X509RevocationStore::The();
    EntryPacer pacer;
    AutoX509Stack certificates = CreateX509Stack();
    bool certificateRead = false;
    for (FileLoop loop(folder, U8(""), false); loop.Unfinished(); ++loop) {
        pacer.Next();
        if (!IsFileNamed(*loop, "_crt.dat")) continue;
        try {
            AutoX509 certificate = ReadX509File(FileLocation(loop->Location()));
            PushX509(certificates, certificate.Get());
            certificateRead = true;
        } catch (...) {
        }
    }
    if (!certificateRead) {
        try {
            // The site publishes it as PEM certificates, one after another.
            certificates = ReadMultipleX509FromFile(folder.Child(U8("CertStore.dat")));
        } catch (...) {
            certificates = CreateX509Stack();
        }
    }

    bool crlAdded = false;
    for (FileLoop loop(folder, U8(""), false); loop.Unfinished(); ++loop) {
        pacer.Next();
        if (!IsFileNamed(*loop, "_crl.dat")) continue;
        try {
            AutoX509_CRL crl = ReadCRLFile(FileLocation(loop->Location()));
            store.Add(crl.Get(), certificates.Get());
            crlAdded = true;
        } catch (...) {
        }
    }

    const FileLocation computersRevoked = folder.Child(U8("ComputersRevoked.crl"));
    if (FileExists(computersRevoked)) {
        AutoX509_CRL crl =
            ReadComputersRevokedCRLFile(computersRevoked, RefuseUnreadableComputersRevoked);
        LogRevokedComputers(crl.Get());
        store.Add(crl.Get(), certificates.Get());
    }

    const FileLocation revocations = folder.Child(U8("Revocations.dat"));
    if (crlAdded || !FileExists(revocations)) return;
    const auto read =
        GatherHookCalls::Required(GetSiteGatherHooks().readSignedFile, "readSignedFile");
    try {
        SignatureSet signatures;
        read(revocations, policy, signatures, certificates.Get());
    } catch (...) {
    }
}

} // namespace

bool IsMasterActionSite(const Site& site) {
    const SiteType& type = site.m_siteType;
    return type.IsActionSite() && !type.IsOperatorSite() && !type.IsMailboxSite() &&
           !type.IsCustomSite();
}

MissingSiteGatherHook::MissingSiteGatherHook(const char* hook)
    : text_(std::string("site gather hook ") + hook) {}

UStringRef<UTF8> MissingSiteGatherHook::uwhat() const noexcept {
    return StdToUTF8Ref(text_);
}

std::vector<std::string> MissingSiteGatherHooks(const SiteGatherHooks& hooks) {
    const std::pair<const char*, bool> installed[] = {
        {"evaluateRelevance", bool(hooks.evaluateRelevance)},
        {"logEntry", bool(hooks.logEntry)},
        {"readSignedFile", hooks.readSignedFile != nullptr},
        {"budget", hooks.budget != nullptr},
        {"transcodeContext", hooks.transcodeContext != nullptr},
        {"stopped", bool(hooks.stopped)},
        {"stopRequest", bool(hooks.stopRequest)},
        {"agentLog", bool(hooks.agentLog)},
        {"downloadLog", bool(hooks.downloadLog)},
        {"throttling", bool(hooks.throttling)},
        {"stopIdle", bool(hooks.stopIdle)},
        {"startIdle", bool(hooks.startIdle)},
        {"readAdviceFile", bool(hooks.readAdviceFile)},
        {"setProcessingAction", bool(hooks.setProcessingAction)},
        {"updateSite", bool(hooks.updateSite)},
    };
    std::vector<std::string> missing;
    for (const auto& [name, present] : installed)
        if (!present) missing.push_back(std::string("site gather hook ") + name);
    return missing;
}

void SetSiteGatherHooks(SiteGatherHooks hooks) {
    installedHooks = std::move(hooks);
}

const SiteGatherHooks& GetSiteGatherHooks() {
    return installedHooks;
}

void UpdateRevocationStore(const Site& site, SignatureAcceptancePolicy& policy) {
    try {
        UpdateRevocationStoreOrThrow(site, policy);
    } catch (const std::exception& error) {
        SettingsDebugMessage(std::string("UpdateRevocationStore error ") + error.what());
    } catch (...) {
        SettingsDebugMessage("Unknown UpdateRevocationStore error");
    }
}

bool CheckSTDFileListRelevance(Site& site, STDFileList& list) {
    const std::string text = UTF8ToStd(list.Relevance());
    bool relevant = true;
    bool changed = false;
    try {
        if (!IsMasterActionSite(site) && !text.empty())
            relevant = GatherHookCalls::Required(GetSiteGatherHooks().evaluateRelevance,
                                                 "evaluateRelevance")(site, list.Relevance());
        const std::uint32_t flags = site.m_siteFlagsTag;
        changed = !(flags & siteRelevanceKnown) || ((flags & siteRelevant) != 0) != relevant;
        if (changed && !text.empty())
            GatherHookCalls::SiteLog(
                site, "Site level relevance is now: " + std::string(relevant ? "True" : "False") +
                          " for relevance '" + text + "'");
    } catch (const MissingSiteGatherHook&) {
        // No evaluation is no answer: the site is neither relevant nor gathered.
        throw;
    } catch (...) {
        return true;
    }
    if (!relevant) list.RemoveItems();
    site.m_siteFlagsTag |= siteRelevanceKnown;
    if (relevant)
        site.m_siteFlagsTag |= siteRelevant;
    else
        site.m_siteFlagsTag &= ~siteRelevant;
    return changed;
}
