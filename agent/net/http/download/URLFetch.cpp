// The URL fetch family over the download objects.
#include "agent/net/http/download/URLFetch.h"

#include "agent/net/http/download/Download.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/text/versions/ManyVersionText.h"

TransportStatus GetURL(const URL& url, const FileLocation& target, bool directory,
                       unsigned long long& bytes, HeaderHandler& handler, URLFetchFilter filter,
                       GetStopFunctor& stop, AuthenticationHandler& auth) {
    Download download(url);
    return download.DoDownload(target, bytes, directory, handler, auth, filter, stop);
}

namespace Transport {

TransportStatus GetURL(const URL& url, const FileLocation& target, unsigned long long& bytes,
                       HeaderHandler& handler, AuthenticationHandler& auth, URLFetchFilter filter,
                       GetStopFunctor& stop) {
    return ::GetURL(url, target, false, bytes, handler, filter, stop, auth);
}

TransportStatus GetURL(const URL& url, const FileLocation& target, unsigned long long& bytes,
                       HeaderHandler& handler, AuthenticationHandler& auth, URLFetchFilter filter,
                       bool (*stopped)()) {
    GetStopAdapter stop(stopped);
    return GetURL(url, target, bytes, handler, auth, filter, stop);
}

TransportStatus GetURLDirectory(const URL& url, const FileLocation& target, HeaderHandler& handler,
                                bool (*stopped)(), AuthenticationHandler& auth) {
    unsigned long long bytes = 0;
    GetStopAdapter stop(stopped);
    return ::GetURL(url, target, true, bytes, handler, nullptr, stop, auth);
}

} // namespace Transport

AutoUString<UTF8> ManyVersionToSHA1(ConstManyVersionRef version) {
    const auto text = ManyVersionToText(version);
    OpenSSLHashReceiver sha1;
    sha1(nidSHA1);
    sha1.Start();
    sha1.Receive(static_cast<ConstData>(text));
    sha1.ReceiveEnd();
    return sha1.Value().AsHexUString();
}
