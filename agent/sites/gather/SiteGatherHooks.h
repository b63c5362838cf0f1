// What site gathering takes from the layers above it: the evaluation of a site's site-level
// relevance and the client log (the evaluation contexts and the log live in the agent above the
// sites), the reader of signed action files, the processor budget and the transcoding set-up;
// and for a synchronisation the control manager's stop requests, the download log lines, the
// throttling settings, background evaluation, the content merge receiver and the user interface.
// The agent's start-up installs them all and checks that none is missing (MissingSiteGatherHooks).
// A call that reaches a hook that is not installed raises MissingSiteGatherHook, naming it: a site
// is never counted relevant, a transfer never left unthrottled and a download never left
// unlogged because nobody installed the service. Only the two pointers may stay null: without a
// budget nothing is paced, without a transcoding set-up archive names are taken as UTF-8.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// A hook was reached that is not installed; what() names it ("site gather hook " and its name).
class MissingSiteGatherHook : public DebuggableException {
public:
    explicit MissingSiteGatherHook(const char* hook);
    const char* what() const noexcept override { return text_.c_str(); }
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    std::string text_;
};

// The names of the hooks of `hooks` that are not installed ("site gather hook evaluateRelevance"
// and so on), the budget and the transcoding set-up included.
std::vector<std::string> MissingSiteGatherHooks(const SiteGatherHooks& hooks);

// Installs the hooks; for start-up and tests, before gathering begins.
void SetSiteGatherHooks(SiteGatherHooks hooks);
const SiteGatherHooks& GetSiteGatherHooks();
