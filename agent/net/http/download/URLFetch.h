// The URL fetch: the entry through which the agent downloads a URL into a file (site directories,
// archives and files, command polls, registration, notifications, action-script downloads). It
// is site gathering's, kept beside the download objects so that registration and polling, which
// sit below site gathering, can call it too. Each call makes a Download for the URL, runs it to
// the end and returns its status; nothing is kept between calls. Beside it, the version digest
// that a site's directory request carries.
#pragma once

#include "agent/net/http/status/TransportStatus.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/versions/ConstManyVersionRef.h"

class AuthenticationHandler;
class FileLocation;
class GetStopFunctor;
class HeaderHandler;

using URLFetchFilter = bool (*)(const UStringRef<UTF8>&);

// Fetches `url` into `target`. `bytes` receives the count transferred, `filter` (may be null) is
// the transport's test on received text, `directory` its directory mode.
TransportStatus GetURL(const URL& url, const FileLocation& target, bool directory,
                       unsigned long long& bytes, HeaderHandler& handler, URLFetchFilter filter,
                       GetStopFunctor& stop, AuthenticationHandler& auth);

namespace Transport {

TransportStatus GetURL(const URL& url, const FileLocation& target, unsigned long long& bytes,
                       HeaderHandler& handler, AuthenticationHandler& auth, URLFetchFilter filter,
                       GetStopFunctor& stop);
// The same with a plain stop function.
TransportStatus GetURL(const URL& url, const FileLocation& target, unsigned long long& bytes,
                       HeaderHandler& handler, AuthenticationHandler& auth, URLFetchFilter filter,
                       bool (*stopped)());
// A site directory: directory mode, no filter, the byte count dropped.
TransportStatus GetURLDirectory(const URL& url, const FileLocation& target, HeaderHandler& handler,
                                bool (*stopped)(), AuthenticationHandler& auth);

} // namespace Transport

// The SHA-1 digest of the version's text (trailing zero parts dropped, parts in decimal joined by
// ","), as 40 lower-case hexadecimal digits. The zero version digests zero bytes.
AutoUString<UTF8> ManyVersionToSHA1(ConstManyVersionRef version);
