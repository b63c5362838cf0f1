// EvalFipsContext: the recorded state and the snapshot for the inspectors.
#include "agent/crypto/fipscontext/EvalFipsContext.h"

#include "agent/crypto/CryptoInitialisationState.h"

#include <string>

namespace {

struct FipsState {
    bool desiredFipsMode = false;
    std::string fipsFailureMessage;
    bool encryptReportDataKnown = false;
    bool encryptReport = false;
    bool desiredEncryptReport = false;
    std::string encryptReportFailureMessage;
};

FipsState& State() {
    static FipsState state;
    return state;
}

} // namespace

void SetEvalFipsContext(bool desiredFipsMode, const char* statusText) {
    State().desiredFipsMode = desiredFipsMode;
    State().fipsFailureMessage = statusText == nullptr ? "" : statusText;
}

bool GetDesiredFipsMode() {
    return State().desiredFipsMode;
}

bool IsInDesiredFipsMode() {
    return CurrentFIPSMode() == State().desiredFipsMode;
}

void SetEncryptReportContext(bool encryptReport, bool desiredEncryptReport,
                             const char* failureText) {
    FipsState& state = State();
    state.encryptReportDataKnown = true;
    state.encryptReport = encryptReport;
    state.desiredEncryptReport = desiredEncryptReport;
    state.encryptReportFailureMessage = failureText == nullptr ? "" : failureText;
}

void EvalFipsContext::GetFipsData(InspectorFipsData& data) const {
    const FipsState& state = State();
    data.fipsMode = CurrentFIPSMode();
    data.desiredFipsMode = state.desiredFipsMode;
    data.fipsFailureMessage = state.fipsFailureMessage.c_str();
    data.encryptReportDataKnown = state.encryptReportDataKnown;
    if (state.encryptReportDataKnown) {
        data.encryptReport = state.encryptReport;
        data.desiredEncryptReport = state.desiredEncryptReport;
        data.encryptReportFailureMessage = state.encryptReportFailureMessage.c_str();
    }
    data.version = IsOpenSSLInitialized() ? CurrentOpenSSLVersion() : "";
}
