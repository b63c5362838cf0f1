// HTTP::StatusCode: a status code of the HTTPS server's answers, its numeric value; the codes the
// server names are listed (ReasonPhrase in HTTPResponse.h gives their phrases), but any value may
// be held.
#pragma once

#include <cstdint>

namespace HTTP {

enum StatusCode : std::int32_t {
    OK = 200,
    PartialContent = 206,
    MovedPermanently = 301,
    ObjectMoved = 302,
    BadRequest = 400,
    Unauthorized = 401,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    NotAcceptable = 406,
    RequestURITooLong = 414,
    InternalServerError = 500,
    NotImplemented = 501,
    ServiceUnavailable = 503,
    InsufficientStorage = 507,
};

} // namespace HTTP
