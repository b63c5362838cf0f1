// RequestHandler: what a co-process program implements; the worker does all the talking and
// calls these one at a time, in protocol order.
#pragma once

#include <vector>

namespace ChildWorker {

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // One request chunk, in arrival order; after the chunk with `last` the whole response must be
    // ready to be taken in chunks.
    virtual void acceptRequestData(const unsigned char* data, unsigned length, bool last) = 0;
    // Prepares the next response chunk (at most 65536 bytes); true when it is the last one.
    virtual bool fetchResponseData() = 0;
    // The chunk prepared by the latest fetchResponseData().
    virtual const std::vector<unsigned char>& peekResponseData() const = 0;
    // Called once before the worker says goodbye.
    virtual void prepareForShutdown() = 0;
};

} // namespace ChildWorker
