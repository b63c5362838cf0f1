// UTextReceiver<E>: the receiving end of a text stream in the encoding E, the text counterpart of
// the byte-stream DataReceiver. A producer calls Start once with the encoding tag, Receive for
// every run of code units and ReceiveEnd once. The base class does nothing with what it gets.
#pragma once

#include "foundation/core/bytes/ArrayOf.h"

#include <cstddef>

template <class E>
class UTextReceiver {
public:
    using Unit = typename E::Unit;

    virtual ~UTextReceiver() = default;
    // optional: a receiver that keeps nothing of a stream has nothing to start.
    virtual void Start(const E& /*tag*/) {}
    // optional: a receiver that keeps nothing drops the units it gets.
    virtual void Receive(ConstArrayOf<Unit> /*units*/) {}
    // optional: a receiver that keeps nothing has nothing to finish.
    virtual void ReceiveEnd() {}
    // The number of bytes the receiver would hold after taking `units`.
    // optional: a receiver that keeps nothing of what it is given holds no bytes to count.
    virtual std::size_t SizeOfReceivedBytes(ConstArrayOf<Unit> /*units*/) { return 0; }
};
