// The pass-through filter and the conveniences that run any filter over plain byte ranges.
#include "foundation/core/bytes/DataFilter.h"

// Constant-initialised, so it is ready before any other static object can use it.
constinit DataFilter DataFilter::copy;

void DataFilter::operator()(ConstBuffer& in, Buffer& out) {
    out << in;
}

void DataFilter::Flush(Buffer&) {}

Data DataFilter::operator()(ConstData in, Data out) {
    if (in.IsEmpty()) return Data(out.Start(), out.Start());
    ConstBuffer window(in);
    return (*this)(window, out);
}

Data DataFilter::operator()(ConstBuffer& in, Data out) {
    if (out.IsEmpty()) return Data(out.Start(), out.Start());
    Buffer window(out);
    (*this)(in, window);
    return Data(out.Start(), window.Cursor());
}

ConstData DataFilter::operator()(ConstData in, Buffer& out) {
    if (in.IsEmpty()) return in;
    ConstBuffer window(in);
    (*this)(window, out);
    return window.Unread();
}
