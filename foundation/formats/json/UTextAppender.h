// UTextAppender<E>: a text receiver that passes the units it receives on to a target receiver but
// neither starts nor ends the target's stream, so that text can be appended to a stream that
// someone else frames.
#pragma once

#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/strings/UTextReceiver.h"

template <class E>
class UTextAppender : public UTextReceiver<E> {
public:
    using Unit = typename E::Unit;

    UTextAppender() = default;
    explicit UTextAppender(UTextReceiver<E>& target) : target_(&target) {}

    // Chooses the target; returns the appender.
    UTextAppender& operator()(UTextReceiver<E>& target) {
        target_ = &target;
        return *this;
    }

    // optional: the target text is chosen before the stream starts and takes the units as they come
    void Start(const E&) override {}
    // Throws StreamTargetNotSet when no target has been chosen.
    void Receive(ConstArrayOf<Unit> units) override {
        if (!target_) throw StreamTargetNotSet();
        target_->Receive(units);
    }
    // optional: the units were appended to the target as they came, so the end has nothing left to
    // add
    void ReceiveEnd() override {}

private:
    UTextReceiver<E>* target_ = nullptr;
};
