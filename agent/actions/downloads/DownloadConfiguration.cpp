// DownloadConfiguration: the source of each file of an action's job, the rules of direct
// downloads with the wildcard match of the domain list, and the tunnel rewrite of the URLs it
// hands out.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/actions/downloads/DownloadText.h"
#include "agent/net/http/download/Download.h"
#include "agent/net/peers/VornhiveDownloadConfiguration.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/text/textops/DelimitedStringLoop.h"

#include <exception>
#include <vector>

namespace {

using namespace DownloadText;

std::string FolderText(const URL& folder) {
    return UTF8ToStd(folder.UText());
}

// "{url}/{id}/{name}": a by-ordinal file of the action's folder.
std::string ByOrdinal(const URL& folder, std::uint64_t actionId, std::string_view workName) {
    return FolderText(folder) + "/" + std::to_string(actionId) + "/" + std::string(workName);
}

// "{url}/{alg}/{hash}": a file named by its hash.
std::string ByHash(const URL& folder, std::string_view algorithm, std::string_view hash) {
    return FolderText(folder) + "/" + std::string(algorithm) + "/" + std::string(hash);
}

} // namespace

void DownloadConfiguration::SetPortRedirectionTunnel(std::uint32_t source,
                                                     std::uint32_t destination) {
    Download::SetPortRedirectionTunnel(source, destination);
}

void DownloadConfiguration::SetMirrorUrl(const URL& url, std::uint64_t actionId) {
    mirrorUrl = url;
    mirrorActionId = actionId;
}

void DownloadConfiguration::SetRecoveryUrl(const URL& url, std::uint64_t actionId) {
    recoveryUrl = url;
    recoveryActionId = actionId;
}

bool DownloadConfiguration::GetNextSource(URL& source, bool byOrdinal, std::string_view workName,
                                          const URL& fileUrl, std::string_view hashValue,
                                          std::string_view hashAlgorithm, bool& fromPeer,
                                          std::string& note) {
    fromPeer = false;
    if (sourceIndex != 0) return false;
    sourceIndex = 1;
    if (peerConfiguration != nullptr && peerConfiguration->GetDownloadURL(hashValue, source)) {
        fromPeer = true;
        return true;
    }
    if (InRecoveryMode()) {
        TransformURL(byOrdinal ? ByOrdinal(recoveryUrl, recoveryActionId, workName)
                               : ByHash(recoveryUrl, hashAlgorithm, hashValue),
                     source);
        return true;
    }
    const std::string fileText = UTF8ToStd(fileUrl.UText());
    if (IsDownloadDirect(fileText)) {
        TransformURL(fileText, source);
        return true;
    }
    if (mirrorUrl.UText().IsEmpty()) {
        note = "The download " + fileText + " cannot start from relay or directly";
        return false;
    }
    TransformURL(byOrdinal ? ByOrdinal(mirrorUrl, mirrorActionId, workName)
                           : ByHash(mirrorUrl, hashAlgorithm, hashValue),
                 source);
    return true;
}

bool DownloadConfiguration::GetDynamicSource(URL& source, std::string_view hashValue,
                                             std::string_view hashAlgorithm) const {
    if (mirrorUrl.UText().IsEmpty() || hashValue.empty() ||
        Ascii::EqualIgnoringCase(ConstData(hashValue), ConstData(std::string_view("null"))))
        return false;
    TransformURL(ByHash(mirrorUrl, hashAlgorithm, hashValue), source);
    return true;
}

bool DownloadConfiguration::GetDownloadDirectEnabled() const {
    return !InRecoveryMode() && downloadDirectEnabled;
}

bool DownloadConfiguration::IsInDomainlist(std::string_view url) const {
    if (directDomainList.empty() || InRecoveryMode()) return false;
    try {
        const URLInfo info(StdToUTF8Ref(url));
        const std::string host = UTF8ToStd(info.UHost());
        DelimitedStringLoop items;
        items.SetText(TrimAsciiWhiteSpace(directDomainList));
        items.StartCommon(';', "");
        for (; !items.IsExhausted(); items.Next())
            if (Match(items.GetStringItem(), host)) return true;
    } catch (const std::exception&) {
    }
    return false;
}

bool DownloadConfiguration::CanDownloadDirect(std::string_view url) {
    try {
        const URLInfo info(StdToUTF8Ref(url));
        if (!info.HasScheme()) return false;
        const std::string scheme = UTF8ToStd(info.Scheme());
        return scheme.size() >= 4 &&
               Ascii::EqualIgnoringCase(ConstData(std::string_view(scheme).substr(0, 4)),
                                        ConstData(std::string_view("http")));
    } catch (const std::exception&) {
        return false;
    }
}

bool DownloadConfiguration::IsDownloadDirect(std::string_view url) const {
    return directSubnetOk && (GetDownloadDirectEnabled() || IsInDomainlist(url)) &&
           CanDownloadDirect(url);
}

void TransformURL(std::string_view urlText, URL& out) {
    const URL url(StdToUTF8Ref(urlText));
    Download::TransformURL(url, out);
}

bool Match(std::string_view pattern, std::string_view text) {
    // matches[j] answers whether pattern[i..] matches text[j..], row by row from the end of the
    // pattern; a table instead of the recursion keeps many '*' from taking exponential time.
    const std::size_t n = text.size();
    std::vector<char> next(n + 1, 0), row(n + 1, 0);
    next[n] = 1;
    for (std::size_t i = pattern.size(); i-- > 0;) {
        const char p = pattern[i];
        const bool last = i + 1 == pattern.size();
        for (std::size_t j = n + 1; j-- > 0;) {
            const bool textLeft = j < n;
            if (p == '*')
                row[j] = last || (textLeft && (next[j] || row[j + 1]));
            else
                row[j] = textLeft && (p == '?' || p == text[j]) && next[j + 1];
        }
        next.swap(row);
    }
    return next[0] != 0;
}
