// The URL rewrite of the port-redirection tunnel: a plain-HTTP URL that names the tunnel's
// entry port is sent to its TLS port instead.
#pragma once

#include "foundation/formats/url/URL.h"

// When `url` has the scheme "http" (any case) and names the port `fromPort` explicitly, the same
// URL with the scheme "https" and the port `toPort`; otherwise `url` unchanged.
URL TransformURLForTunnel(const URL& url, unsigned long fromPort, unsigned long toPort);
