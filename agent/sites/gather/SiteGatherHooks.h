// What site gathering takes from the layers above it: the evaluation of a site's site-level
// relevance and the client log (the evaluation contexts and the log live in the agent above the
// sites), the reader of signed action files, the processor budget and the transcoding set-up.
// The agent's start-up installs them; unset, relevance cannot be evaluated, log entries are
// dropped, "Revocations.dat" is not read, nothing is paced and archive names are taken as UTF-8.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <functional>
#include <string_view>

class CpuBudget;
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
};

// Installs the hooks; for start-up and tests, before gathering begins.
void SetSiteGatherHooks(SiteGatherHooks hooks);
const SiteGatherHooks& GetSiteGatherHooks();
