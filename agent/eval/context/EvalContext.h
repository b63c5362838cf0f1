// EvalContext: the inspector context that the query tools evaluate in, and the base of the
// agent's own context aggregate. It offers the inspectors the agent's storage folders, sites,
// process table, inspector libraries, crypto, settings, FIPS state and DNS name through the
// context interfaces; SetEvalContext fills the operation slots. The context owns nothing that
// the operations reach: all of it is process-wide state of other parts of the agent.
#pragma once

#include "agent/settings/ZELSettingsContext.h"
#include "relevance/engine/contexts/InspectorFipsContext.h"
#include "relevance/engine/contexts/InspectorLibraryContext.h"
#include "relevance/engine/contexts/InspectorNetworkContext.h"
#include "relevance/engine/contexts/InspectorProcessTableContext.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/engine/registry/InspectorContext.h"

class EvalContext : public InspectorContext,
                    public InspectorStorageContext,
                    public InspectorSiteContext,
                    public InspectorProcessTableContext,
                    public InspectorLibraryContext,
                    public OpenSSLCryptoInspectorContext,
                    public InspectorInterrupter,
                    public ZELSettingsContext,
                    public InspectorFipsContext,
                    public InspectorNetworkContext {
public:
    // All operation slots empty; `interrupter` (may be null: never interrupted) paces and stops
    // the evaluations in this context and the hashing of its crypto operations.
    explicit EvalContext(const InspectorInterrupter* interrupter);

    const InspectorInterrupter* Interrupter() const { return interrupter; }

    // The given interrupter's answers; without one it is always too soon.
    bool TooSoon() const override;
    void ThrowInterruptingEvent() const override;

    // The FIPS state recorded by the crypto set-up.
    void GetFipsData(InspectorFipsData& data) const override;

private:
    const InspectorInterrupter* interrupter;
};

// Fills the operation slots of `context` with the agent's services. With `loadSiteMaps`, first
// loads the site map of the data folder. The empty storage slot and the group lookup are left
// as they are (the agent's aggregate fills the group lookup).
void SetEvalContext(EvalContext& context, bool loadSiteMaps);
