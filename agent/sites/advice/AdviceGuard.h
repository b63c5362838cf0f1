// AdviceGuard: one relevance guard of a content message as the content readers use it. The
// readers hand it the values of a message's clause fields (each one a Start, Receive..., ReceiveEnd
// stream); a test evaluates them all together in the agent's inspector context. The guards and
// the expiry test of action end times live above the content store: the agent installs the
// services that make them (AdviceEvaluationServices::Install). Until then a guard evaluates
// nothing and every test holds with the neutral fingerprint, and no end time has passed.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/streams/DataReceiver.h"
#include "relevance/engine/fingerprint/GuardResult.h"

#include <memory>
#include <string_view>

class AdviceGuard : public DataReceiver {
public:
    using DataReceiver::Receive;

    // Forgets the clauses received, for the next message.
    virtual void Reset() = 0;
    // Evaluates the clauses: true when there are none or all hold.
    virtual GuardResult Test() = 0;
    // The same, recording the fingerprint of the evaluation.
    virtual GuardResult TestFingerprinted() = 0;
    // Reuses `earlier` when its fingerprint shows nothing it depends on changed.
    virtual GuardResult Test(const GuardResult& earlier) = 0;
};

class AdviceEvaluationServices {
public:
    virtual ~AdviceEvaluationServices() = default;

    // A guard evaluated in the agent's inspector context.
    virtual std::unique_ptr<AdviceGuard> MakeGuard();
    // The end time `text` (an action-end-time value; UTC when `utc`, else local) has passed by
    // the server's apparent date.
    virtual bool IsExpired(std::string_view /*text*/, bool /*utc*/) { return false; }

    // Installs the agent's services (null: the defaults); the caller keeps them alive.
    static void Install(AdviceEvaluationServices* services);
    static AdviceEvaluationServices& Current();
};
