// URLBuilder: assembles a URL from its parts (scheme, opaque part or user info, host and port,
// path, query, fragment). Each setter replaces its part and returns the builder, so calls chain;
// Finish writes the URL text. A builder can start from a parsed URL so that one part can be
// swapped. Texts given through URLEncodedData (and paths) are taken as encoded already; texts
// given as plain UTF-8 are encoded for their part.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLEncodedData.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/formats/url/URLPathBuilder.h"
#include "foundation/formats/url/URLQueryBuilder.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

// Path(const char*) was given a byte of 0x80 or above.
class URLPathNonAscii : public DebuggableException {};
// Authority() was given user info with a byte of 0x80 or above.
class URLEncodedDataNonAscii : public DebuggableException {};

class URLBuilder {
public:
    using Part = NullOr<CopiedUString<UTF8>>;

    // All parts absent.
    URLBuilder() = default;
    // The parts of a URL (Init). Throws InvalidPortNumber for a port that is not a number.
    explicit URLBuilder(const URL& url);
    explicit URLBuilder(const URLInfo& info);

    // Copies the parts of `info` into the builder, replacing those it has: the scheme; for an
    // opaque URL the scheme-specific part; otherwise user info, host, port, path and query; and
    // the fragment. Throws InvalidPortNumber for a port that is not a number.
    URLBuilder& Init(const URLInfo& info);
    // Makes all parts absent.
    URLBuilder& Reset();

    // Copied unchanged: no case change, no check.
    URLBuilder& Scheme(const UStringRef<UTF8>& scheme);
    URLBuilder& Scheme(const char* scheme);
    URLBuilder& RemoveScheme();

    URLBuilder& OpaquePart(URLEncodedData part);
    URLBuilder& RemoveOpaquePart();

    // Replaces user info, host and port by the parts of `authority`: the user info up to its
    // first '@', the host up to the first ':' after it (outside an IPv6 literal's brackets) and
    // the port after that colon. A port that is not a decimal number is dropped without error.
    // Throws URLEncodedDataNonAscii for user info that is not ASCII.
    URLBuilder& Authority(URLEncodedData authority);
    // Removes user info, host and port.
    URLBuilder& RemoveAuthority();

    // The text encoded with URLEncoder::UserInfo().
    URLBuilder& UserInfo(const UStringRef<UTF8>& userInfo);
    URLBuilder& UserInfo(URLEncodedData userInfo);
    URLBuilder& RemoveUserInfo();

    // Kept unencoded; a text with a ':' that is not enclosed in '[' and ']' (a bare IPv6
    // literal) is put in brackets. Finish escapes what cannot stand in a host.
    URLBuilder& Host(const UStringRef<UTF8>& host);
    URLBuilder& RemoveHost();

    URLBuilder& Port(std::uint32_t port);
    URLBuilder& RemovePort();

    // The encoded path, copied unchanged.
    URLBuilder& Path(const UStringRef<UTF8>& path);
    // The same; throws URLPathNonAscii for a byte of 0x80 or above.
    URLBuilder& Path(const char* path);
    // A path builder owned by this builder, holding a copy of the path (empty when absent).
    URLPathBuilder Path();
    URLBuilder& RemovePath();

    // The text encoded with URLEncoder::Query().
    URLBuilder& Query(const UStringRef<UTF8>& query);
    URLBuilder& Query(URLEncodedData query);
    // A query builder owned by this builder, holding a copy of the query (empty when absent).
    URLQueryBuilder Query();
    URLBuilder& RemoveQuery();

    // The text encoded with URLEncoder::Fragment().
    URLBuilder& Fragment(const UStringRef<UTF8>& fragment);
    URLBuilder& Fragment(URLEncodedData fragment);
    URLBuilder& RemoveFragment();

    // The parts as they stand (encoded).
    const Part& GetScheme() const { return scheme_; }
    const Part& GetOpaquePart() const { return opaquePart_; }
    const Part& GetUserInfo() const { return userInfo_; }
    const Part& GetHost() const { return host_; }
    const NullOr<std::uint32_t>& GetPort() const { return port_; }
    const Part& GetPath() const { return path_; }
    const Part& GetQuery() const { return query_; }
    const Part& GetFragment() const { return fragment_; }

    // The URL: "scheme:", then either the opaque part or "//" user info "@" host ":" port (only
    // with a host), the path, "?" query (unless empty), "#" fragment. With a host the path is
    // made absolute and its dot segments removed. The builder is unchanged.
    //
    // So that the URL reads back to the same parts, bytes that would be read as other syntax are
    // escaped as they are written: in the user info every byte outside URLEncoder::UserInfo()
    // ('@', '[', ']' among them); in a host the bytes a host cannot hold ('@', '/', a space), or
    // inside an IP literal's brackets '[' and ']'; in the path '?' and '#' (a '?' in a relative
    // path after a scheme stays: it reads back as part of an opaque part); in the query '#'.
    // Without a host, a path that begins with "//" is written as "/." and the path, so that it
    // cannot be read back as an authority; without a host and a scheme, a ':' in the first
    // component of a relative path is escaped, so that it cannot be read back as a scheme.
    URL Finish() const;

    // `path` with a ':' in its first component escaped ("a:b/c" gives "a%3ab/c"); an absolute
    // path comes back unchanged.
    static AutoUString<UTF8> EncodeColonInFirstComponent(URLPath path);

private:
    // The path as Finish writes it (see there).
    AutoUString<UTF8> WrittenPath() const;

    Part scheme_;
    Part opaquePart_;
    Part userInfo_;
    Part host_;
    NullOr<std::uint32_t> port_;
    Part path_;
    Part query_;
    Part fragment_;
};
