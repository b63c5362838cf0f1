// The method words.
#include "agent/net/http/request/HttpMethod.h"

UStringRef<UTF8> getHttpMethod(bool connect, enumHttpMethod method) {
    if (connect) return U8("CONNECT");
    switch (method) {
    case GET:
        return U8("GET");
    case POST:
        return U8("POST");
    case PUT:
        return U8("PUT");
    }
    return {};
}
