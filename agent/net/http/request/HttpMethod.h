// The methods of the agent's HTTP requests and their words on the request line.
#pragma once

#include "foundation/core/textview/UStringRef.h"

enum enumHttpMethod { GET = 0, POST = 1, PUT = 2 };

// "CONNECT" when `connect` is set, else "GET", "POST" or "PUT"; empty for any other value.
UStringRef<UTF8> getHttpMethod(bool connect, enumHttpMethod method);
