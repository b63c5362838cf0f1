// The trust of a site's file lists (its masthead's keys and the policy built from them) and the
// periodic check of a site's site-level relevance.
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/Site.h"
#include "agent/sites/filelist/CustomSiteSignaturePolicy.h"
#include "agent/sites/filelist/FileListSignaturePolicy.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/Gather.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/gather/SiteRevocations.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

// The masthead header set form that gathering reads.
constexpr std::uint32_t gatherMastheadVersion = 2;

} // namespace

void Gather::ReadMastheadKeys(const FileLocation& masthead, SignatureSet& keys) {
    MastheadHeaderSet headers;
    MastheadHeaderSetMaker maker;
    IgnoredMastheadBody body;
    MastheadSignaturePolicy policy;
    ReadMasthead(masthead, maker(headers, gatherMastheadVersion), body, keys,
                 policy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
}

std::unique_ptr<PKCS7SignaturePolicy> Gather::FileListPolicy(const Site& site,
                                                             const SignatureSet& keys) {
    const SiteType& type = site.m_siteType;
    if (type.IsCustomSite())
        return std::make_unique<CustomSiteSignaturePolicy>(keys, type.GetCustomSiteTag(),
                                                           CustomSiteOwnerOrUserSigner);
    const std::string tag = type.IsMailboxSite() ? UTF8ToStd(site.SiteTag()) : std::string();
    auto policy = std::make_unique<FileListSignaturePolicy>(
        type.IsActionSite(), type.GetSequenceNumber(), type.IsOperatorSite(), false, tag);
    policy->SetKeys(keys);
    policy->IgnoreTimeErrors();
    return policy;
}

bool Gather::CheckChangedSiteRelevance(const FileLocation& mastheadLocation) {
    try {
        SignatureSet keys;
        ReadMastheadKeys(mastheadLocation, keys);
        const std::unique_ptr<PKCS7SignaturePolicy> policy = FileListPolicy(site_, keys);
        const SiteGatherHooks& hooks = GetSiteGatherHooks();
        STDFileList list(ClientFilesOnly, hooks.budget);
        ReadSTDFileList(currentListLocation_, site_.m_currentVersion, list, *policy,
                        hooks.transcodeContext, hooks.budget);
        return CheckSTDFileListRelevance(site_, list);
    } catch (const MissingSiteGatherHook&) {
        throw;
    } catch (...) {
        return true;
    }
}
