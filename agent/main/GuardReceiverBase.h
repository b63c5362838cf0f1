// GuardReceiverBase: the receiver that content readers hand relevance guards to. This base
// evaluates nothing and finds every file relevant; GuardReceiver evaluates the guards.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/streams/DataReceiver.h"
#include "relevance/engine/fingerprint/GuardResult.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

class GuardReceiverBase : public DataReceiver {
public:
    using DataReceiver::Receive;

    void Start() override {}
    void Receive(ConstData) override {}
    void ReceiveEnd() override {}
    // Prepares the receiver for the guards of another file.
    virtual void Reset() {}
    // Guard text that is UTF-8 already.
    virtual void ReceiveUTF8(const UStringRef<UTF8>&) {}
    // Evaluates the guards received.
    virtual void Test() {}
    virtual bool IsRelevant() const { return true; }
    // Evaluates and records the fingerprint of the result.
    virtual void TestFingerprinted() {}
    // Reuses `earlier` when nothing it depends on has changed, else evaluates afresh.
    virtual void Test(const GuardResult&) {}
};
