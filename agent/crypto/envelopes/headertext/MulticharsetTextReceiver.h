// MulticharsetTextReceiver: the consumer of a header value whose pieces come in different
// character sets. Each run of text arrives at the DataReceiver that UseDefaultCharacterSet or
// UseCharacterSet hands out, from its Start to its ReceiveEnd; a run is always ended before the
// next one is asked for, so one object may serve every run.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"

class MulticharsetTextReceiver {
public:
    virtual ~MulticharsetTextReceiver() = default;
    // optional: a consumer that takes each run of text as it comes has nothing to set up before the
    // first one
    virtual void Start() {}
    // The receiver of a run of text in the value's default character set.
    virtual DataReceiver& UseDefaultCharacterSet() = 0;
    // The receiver of a run of text in the character set named `charset`, as written.
    virtual DataReceiver& UseCharacterSet(ConstData charset) = 0;
    // optional: a consumer that takes each run of text as it comes has nothing to finish after the
    // last one
    virtual void ReceiveEnd() {}
};
