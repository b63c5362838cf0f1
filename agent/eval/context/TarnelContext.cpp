// The agent's inspector context: filling its operation slots and forwarding its interfaces.
#include "agent/eval/context/TarnelContext.h"

#include "agent/eval/analysis/AnalysisManager.h"
#include "agent/eval/context/TarnelServices.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/DravinReader.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/charset/CharacterSetNames.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <algorithm>

namespace {

std::uint32_t WholeMillisecondsOf(TimeInterval interval) {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(interval.Microseconds() / 1000, 0));
}

const TimingInspectorInterrupterPort* TimingPortOf(const InspectorContext* context) {
    const auto* evaluation = dynamic_cast<const EvalContext*>(context);
    if (evaluation == nullptr) return nullptr;
    return dynamic_cast<const TimingInspectorInterrupterPort*>(evaluation->Interrupter());
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

std::string WakeOnLanAdapterText() {
    return TarnelServices::Current().WakeOnLanAdapterText();
}

bool CurrentAnalysisProperties(InspectorDravinData* data) {
    return TarnelServices::Current().GetCurrentAnalysisProperties(data);
}

TimeInterval MaxCycleTime() {
    return TarnelServices::Current().MaxCycleTime();
}

TimeInterval AvgCycleTime() {
    return TarnelServices::Current().AvgCycleTime();
}

const TimeInterval* EvaluationTimeIntervals() {
    return TarnelServices::Current().EvaluationTimeIntervals();
}

Instant LastCommandTime() {
    return TarnelServices::Current().LastCommandTime();
}

Instant LastReportTime() {
    return TarnelServices::Current().LastReportTime();
}

void BlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) {
    TarnelServices::Current().GetBlackListedPlugins(plugins);
}

bool SystemData(InspectorSystemData* data) {
    return TarnelServices::Current().GetInspectorSystemData(data);
}

// A certificate just created, with nothing set: no serial number, names or validity.
bool IsEmptyCertificate(X509* certificate) {
    const CryptoFunctions& crypto = Crypto();
    const ASN1_INTEGER* serial = crypto.X509_get_serialNumber(certificate);
    const ASN1_TIME* notBefore = crypto.X509_get0_notBefore(certificate);
    const ASN1_TIME* notAfter = crypto.X509_get0_notAfter(certificate);
    return (!serial || crypto.ASN1_STRING_length(serial) == 0) &&
           crypto.X509_NAME_entry_count(crypto.X509_get_subject_name(certificate)) == 0 &&
           crypto.X509_NAME_entry_count(crypto.X509_get_issuer_name(certificate)) == 0 &&
           (!notBefore || crypto.ASN1_STRING_length(notBefore) == 0) &&
           (!notAfter || crypto.ASN1_STRING_length(notAfter) == 0);
}

// The fields of the client certificate. An agent that holds none hands over an empty one, which
// has no encoding to digest and no validity to read: it has the version 1 and the serial number
// 0 of a certificate with nothing set, and nothing else.
InspectorCertificateData DescribeClientCertificate(X509* certificate) {
    if (certificate && !IsEmptyCertificate(certificate))
        return InspectorCertificateData(certificate);
    InspectorCertificateData empty;
    empty.version = 1;
    empty.serialNumber = "0";
    return empty;
}

} // namespace

bool ClientPendingRestartContext::IsAnyRestartPending() const {
    return TarnelServices::Current().IsAnyRestartPending();
}

bool ClientPendingRestartContext::IsRestartPending(const UStringRef<UTF8>& name) const {
    TarnelServices& services = TarnelServices::Current();
    if (!services.IsAnyRestartPending()) return false;
    const std::string wanted = UTF8ToStd(name);
    for (const std::string& pending : services.PendingRestartNames())
        if (EqualIgnoringAsciiCase(pending, wanted)) return true;
    return false;
}

AutoUString<UTF8> ClientPendingRestartContext::GetPendingRestartName(std::uint32_t index) const {
    const std::vector<std::string> names = TarnelServices::Current().PendingRestartNames();
    if (index >= names.size()) throw NoSuchObject();
    return MakeUString(StdToUTF8Ref(names[index]));
}

bool ClientAuthenticationContext::IsAuthenticating() const {
    return TarnelServices::Current().IsAuthenticating();
}

bool ClientAuthenticationContext::HasCertificate() const {
    return TarnelServices::Current().HasCertificate();
}

InspectorCertificateData ClientAuthenticationContext::GetAuthenticationCertificate() const {
    const AutoX509 certificate = TarnelServices::Current().AuthenticationCertificate();
    return DescribeClientCertificate(certificate.Get());
}

const HostSelectorEntry& ZELAgentHostSelectorContext::SelectedHost() const {
    return SelectedHostSelectorEntry();
}

TarnelContext::TarnelContext(TimingInspectorInterrupterPortHelper& helper, InterrupterClock& clock)
    : TarnelTimingPortHolder(helper, clock), EvalContext(&timingPort),
      ClientWakeOnLanContext(&WakeOnLanAdapterText) {
    SetEvalContext(*this, false);

    InspectorSiteContext& sites = *this;
    sites.GetGroupFromId = &ContentAdviceList::ContextGetGroupFromId;

    InspectorAnalysisContext& analysis = *this;
    analysis.GetCurrentAnalysisData = &AnalysisManager::GetCurrentAnalysisData;

    InspectorYieldContext& yield = *this;
    yield.YieldTimeSlice = &YieldTimeSliceLocal;
    yield.Trickle = &TrickleLocal;

    InspectorSystemContext& system = *this;
    system.GetInspectorSystemData = &SystemData;

    InspectorDravinContext& dravins = *this;
    FillDravinReaders(dravins);
    dravins.FilesMissing = &ContentAdviceList::ContextFilesMissing;
    dravins.GetEvaluatingDravinRelevance = &ContentAdviceList::ContextGetEvaluatingDravinRelevance;
    dravins.GetChangeCount = &ContentAdviceList::ContextGetChangeCount;
    dravins.GetCurrentAnalysisProperties = &CurrentAnalysisProperties;

    InspectorEvaluationManagerContext& evaluation = *this;
    evaluation.GetMaxCycleTimeInterval = &MaxCycleTime;
    evaluation.GetAvgCycleTimeInterval = &AvgCycleTime;
    evaluation.GetEvaluationTimeIntervals = &EvaluationTimeIntervals;
    evaluation.GetLastCommandTime = &LastCommandTime;
    evaluation.GetTrackingLog = &ClientContentEvaluationTimer::GetLog;
    evaluation.GetLastReportTime = &LastReportTime;

    InspectorCharacterSetContext& characterSets = *this;
    characterSets.GetReportSetName = &GetClientTranscodeReportSetName;
    characterSets.GetZqvSetName = &GetClientTranscodeZqvSetName;
    characterSets.GetLocalSetName = &GetClientTranscodeLocalSetName;
    characterSets.GetIANACharacterSets = &::GetIANACharacterSets;

    InspectorPluginBlackListContext& plugins = *this;
    plugins.GetBlackListedPlugins = &BlackListedPlugins;

    AdviceListReceiver::context = this;
}

TarnelContext::~TarnelContext() {
    if (AdviceListReceiver::context == this) AdviceListReceiver::context = nullptr;
}

bool TarnelContext::GetCurrentActionData(InspectorActionData& data) const {
    return TarnelServices::Current().GetCurrentActionData(data);
}

bool TarnelContext::GetEvaluatedActionData(InspectorActionData& data) const {
    return TarnelServices::Current().GetEvaluatedActionData(data);
}

bool TarnelContext::GetActionDataById(std::uint64_t id, InspectorActionData& data,
                                      void (*check)()) const {
    return TarnelServices::Current().GetActionDataById(id, data, check);
}

void TarnelContext::GetDeploymentData(InspectorDeploymentData* data) const {
    if (data != nullptr) TarnelServices::Current().GetDeploymentData(data);
}

void YieldTimeSliceLocal(const InspectorContext* context) {
    const TimingInspectorInterrupterPort* port = TimingPortOf(context);
    if (port == nullptr) return;
    port->Sleep(WholeMillisecondsOf(port->YieldSleep()));
}

void TrickleLocal(const InspectorContext* context) {
    const TimingInspectorInterrupterPort* port = TimingPortOf(context);
    if (port == nullptr || !port->Trickle()) return;
    if (!TarnelServices::Current().TrickleWanted()) return;
    port->Sleep(WholeMillisecondsOf(port->SlowTrickleSleep()));
}
