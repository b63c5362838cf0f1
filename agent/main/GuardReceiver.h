// GuardReceiver: joins the relevance guards of one content file into one expression,
// "(" g1 ")" "and(" g2 ")" ..., evaluates it as a boolean and keeps the answer. Guard bytes come
// in the content exchange encoding (converted to UTF-8 unless they are plain ASCII) or as UTF-8.
// The expression is ended and coerced once, at the first test; parse and evaluation errors pass
// to the caller of the test, and the previous result then stays.
#pragma once

#include "agent/eval/evaluator/RawInspectorEvaluator.h"
#include "agent/main/GuardReceiverBase.h"

class InspectorContext;
class PacingInspectorInterrupterPort;

class GuardReceiver : public GuardReceiverBase {
public:
    using GuardReceiverBase::Receive;
    using GuardReceiverBase::Test;

    explicit GuardReceiver(InspectorContext* context);

    // Opens the next guard (nothing once the expression is closed).
    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    void Reset() override;
    void ReceiveUTF8(const UStringRef<UTF8>& text) override;
    // A file without guards is relevant; otherwise relevant when every value is true.
    void Test() override;
    bool IsRelevant() const override { return result.relevant; }
    void TestFingerprinted() override;
    void Test(const GuardResult& earlier) override;

    // Closes the expression; false when no guard was started, else whether a result recorded
    // with `fingerprint` would still hold.
    bool SeemsUnchanged(const InspectionFingerprint& fingerprint);

    const GuardResult& Result() const { return result; }
    bool Started() const { return started; }
    // Clears the inspector caches of the context the guards evaluate in (`all` false: what is
    // stale by now).
    void ClearCaches(bool all) { evaluator.ClearCaches(all); }

private:
    void AddText(const char* text);
    void CloseExpression();
    void Evaluate(bool fingerprinted);

    RawInspectorEvaluator evaluator;
    PacingInspectorInterrupterPort* interrupterPort;
    GuardResult result;
    bool started = false;
    bool closed = false;
    // Whether the evaluator has had text since its last reset (at first: unknown).
    bool touched = true;
};
