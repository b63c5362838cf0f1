// DataFilter: the interface of byte transforms that run over a stream piece by piece. The base
// class is the pass-through filter; DataFilter::copy is its process-wide instance.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"

class DataFilter {
public:
    constexpr DataFilter() = default;
    virtual ~DataFilter() = default;

    // Consumes bytes from the front of `in` and writes the output into `out`, as much as fits.
    // The base copies min(unread, free room) bytes unchanged.
    // optional: the base is the identity filter, which copies the bytes unchanged; a filter that
    // changes them overrides it
    virtual void operator()(ConstBuffer& in, Buffer& out);
    // Whether the filter holds no pending output.
    // optional: the identity filter holds back no bytes, so it has no output pending
    virtual bool Flushed() const { return true; }
    // Writes pending output.
    // optional: the identity filter holds back no bytes, so flushing it writes none
    virtual void Flush(Buffer& out);

    // Conveniences over temporary windows; a subclass that overrides the virtual operator brings
    // them back with `using DataFilter::operator();`.
    // Filters `in` into `out` when both are non-empty; returns the part of `out` written.
    Data operator()(ConstData in, Data out);
    // Filters from `in` into `out` when `out` is non-empty; returns the part of `out` written.
    Data operator()(ConstBuffer& in, Data out);
    // Filters `in` into `out` when `in` is non-empty; returns the part of `in` not consumed.
    ConstData operator()(ConstData in, Buffer& out);

    static DataFilter copy;
};
