// What site gathering takes from the layers above it: the evaluation of a site's site-level
// relevance and the client log (the evaluation contexts and the log live in the agent above the
// sites), the reader of signed action files, the processor budget and the transcoding set-up;
// and for a synchronisation the control manager's stop requests, the download log lines, the
// throttling settings, background evaluation, the content merge receiver and the user interface.
// The agent's start-up installs them; unset, relevance cannot be evaluated, log entries are
// dropped, "Revocations.dat" is not read, nothing is paced, archive names are taken as UTF-8,
// transfers never stop early, content files are not read into the message index and every other
// call does nothing.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <functional>
#include <string_view>

class AdviceList;
class CpuBudget;
class HeaderHandler;
class MessageFile;
class NotationHolder;
class InspectorTranscodeContext;
class SignatureAcceptancePolicy;
class SignatureSet;
class Site;

struct SiteGatherHooks {
    // Evaluates the relevance text in an evaluation context of the site's site-map entry; throws
    // when the text cannot be parsed or evaluated.
    std::function<bool(const Site&, const UStringRef<UTF8>&)> evaluateRelevance;
    // Writes a client log entry for the site.
    std::function<void(const Site&, std::string_view)> logEntry;
    // Reads a signed file with contextual certificates and throws unless a signer is authorised.
    void (*readSignedFile)(const FileLocation&, const SignatureAcceptancePolicy&, SignatureSet&,
                           stack_st_X509*) = nullptr;
    // Balanced while archives are unpacked and folders scanned (not owned).
    CpuBudget* budget = nullptr;
    // Converts archive names that lack the UTF-8 mark from the local set (not owned).
    const InspectorTranscodeContext* transcodeContext = nullptr;

    // Whether the control manager has a stop request; transfers end early when it has.
    std::function<bool()> stopped;
    // Asks the control manager to stop the agent for the reason given (31 after a hung socket).
    std::function<void(std::uint32_t reason)> stopRequest;
    // An agent log entry without a site.
    std::function<void(std::string_view)> agentLog;
    // "Downloaded '{url}' as '{name}'" (ok) or "Failed downloading '{url}' as '{name}'".
    std::function<void(const Site&, std::string_view url, const FileLocation& file, bool ok)>
        downloadLog;
    // Fills the throttling settings of a transfer's handler from the agent's options.
    std::function<void(HeaderHandler&)> throttling;
    // Pause and resume background evaluation around a change of a content file.
    std::function<void()> stopIdle;
    std::function<void()> startIdle;
    // Reads a content file into the message index through the content merge receiver, which
    // carries its notations over from the holder.
    std::function<void(NotationHolder&, AdviceList&, MessageFile&)> readAdviceFile;
    // Called as a merge ends when the conflict check asked for it.
    std::function<void()> setProcessingAction;
    // Tells the user interface that the site's content changed.
    std::function<void(Site&)> updateSite;
};

// Installs the hooks; for start-up and tests, before gathering begins.
void SetSiteGatherHooks(SiteGatherHooks hooks);
const SiteGatherHooks& GetSiteGatherHooks();
