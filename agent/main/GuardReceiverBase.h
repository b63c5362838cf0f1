// GuardReceiverBase: the receiver that content readers hand relevance guards to, and that the
// action checks evaluate their conditions with. GuardReceiver evaluates the guards; there is no
// base that finds everything relevant without evaluating it.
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
    virtual void Reset() = 0;
    // Guard text that is UTF-8 already.
    virtual void ReceiveUTF8(const UStringRef<UTF8>&) = 0;
    // Evaluates the guards received.
    virtual void Test() = 0;
    virtual bool IsRelevant() const = 0;
    // Evaluates and records the fingerprint of the result.
    virtual void TestFingerprinted() = 0;
    // Reuses `earlier` when nothing it depends on has changed, else evaluates afresh.
    virtual void Test(const GuardResult&) = 0;
};
