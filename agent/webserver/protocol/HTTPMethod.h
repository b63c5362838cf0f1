// HTTPMethod: the method of a request, a view of one of the static method names ("GET", "POST",
// "PUT", "DELETE", "CONNECT"), never of a request's own bytes; the default is the empty method.
// Methods compare byte for byte.
#pragma once

#include "foundation/core/bytes/ConstData.h"

class HTTPMethod {
public:
    HTTPMethod() = default;
    explicit HTTPMethod(ConstData name) : name_(name) {}

    ConstData Name() const { return name_; }
    bool IsEmpty() const { return name_.IsEmpty(); }
    friend bool operator==(const HTTPMethod& a, const HTTPMethod& b) { return a.name_ == b.name_; }

    static HTTPMethod Get() { return HTTPMethod(ConstData("GET")); }

private:
    ConstData name_;
};
