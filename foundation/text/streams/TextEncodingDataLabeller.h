// TextEncodingDataLabeller<E>: a DataReceiver that passes a byte stream on to a text receiver as
// text of the encoding E. Nothing is validated or copied: the bytes are only relabelled.
#pragma once

#include "foundation/core/bytes/ArrayOf.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/strings/UTextReceiver.h"

template <class E>
requires(sizeof(typename E::Unit) == 1) class TextEncodingDataLabeller : public DataReceiver {
public:
    using Unit = typename E::Unit;

    TextEncodingDataLabeller() = default;
    explicit TextEncodingDataLabeller(UTextReceiver<E>& target) : target_(&target) {}

    // Chooses the text receiver of the next stream; returns the labeller.
    TextEncodingDataLabeller& operator()(UTextReceiver<E>& target) {
        target_ = &target;
        return *this;
    }

    // The text receiver's Start with the encoding E.
    void Start() override { Target().Start(E{}); }
    // The same bytes, as units of E.
    void Receive(ConstData bytes) override {
        auto units = reinterpret_cast<const Unit*>(bytes.begin());
        Target().Receive(ConstArrayOf<Unit>(units, units + bytes.Size()));
    }
    void ReceiveEnd() override { Target().ReceiveEnd(); }
    using DataReceiver::Receive;

private:
    UTextReceiver<E>& Target() const {
        if (!target_) throw StreamTargetNotSet();
        return *target_;
    }

    UTextReceiver<E>* target_ = nullptr;
};
