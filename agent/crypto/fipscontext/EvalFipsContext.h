// EvalFipsContext: the agent's cryptography state as the inspectors see it. The crypto set-up
// records the desired FIPS mode with a status text, the report manager the report-encryption
// state; GetFipsData adds what the crypto library reports now. Module state without a lock: all
// writers and readers run on the main thread.
#pragma once

#include "relevance/engine/contexts/InspectorFipsContext.h"

class EvalFipsContext : public InspectorFipsContext {
public:
    // Fills the FIPS fields and the library version (empty before the library is set up); the
    // report fields only once the report state is known.
    void GetFipsData(InspectorFipsData& data) const override;
};

// Records the desired FIPS mode and its status text (copied).
void SetEvalFipsContext(bool desiredFipsMode, const char* statusText);
bool GetDesiredFipsMode();
// Whether the library's FIPS state equals the desired mode.
bool IsInDesiredFipsMode();
// Records the report-encryption state (the failure text is copied) and marks it known.
void SetEncryptReportContext(bool encryptReport, bool desiredEncryptReport,
                             const char* failureText);
