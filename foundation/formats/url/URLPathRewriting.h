// Rewriting URL paths component by component: dropping the last component, replacing components,
// and re-encoding every segment of a URL's path. Components are added back with
// URLPathBuilder::AddEncoded, which leaves text already encoded unchanged. An absolute path
// stays absolute. As URLPathBuilder joins components, an empty component followed by another
// component collapses into one separator ("a//b" comes back as "a/b").
#pragma once

#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

// The path without its last component: "a/b/c" gives "a/b", "a/b/" gives "a/b", "/a" gives "/"
// and "a" gives "".
CopiedURLPath PopLastComponent(const URLPath& path);
// The URL with the last component of its path dropped as PopLastComponent does; a URL without a
// path comes back as the builder writes it. Throws InvalidPortNumber for a port that is not a
// number.
URL PopLastPathComponent(const URL& url);

// In the builder's path, every component equal to `from` (URLPathComponent's equality) is
// replaced by the text of `to`. A builder without a path is left alone.
void ReplacePathComonents(URLBuilder& builder, const URLPathComponent& from,
                          const URLPathComponent& to);
// The same on a path ("/a/b/a" with "a" replaced by "x" gives "/x/b/x").
CopiedURLPath ReplacePathComponent(const URLPath& path, const URLPathComponent& from,
                                   const URLPathComponent& to);
// The same on the path of a URL. Throws InvalidPortNumber for a port that is not a number.
URL ReplacePathComponent(const URL& url, const URLPathComponent& from, const URLPathComponent& to);

// The URL with each path segment decoded and encoded again with URLEncoder::Unreserved(), so that
// exactly the unreserved bytes stand literally ("a%7Eb" becomes "a~b", "c%2Fd" becomes "c%2fd").
// A URL without a path is returned unchanged.
URL PercentEncodeURL(const URL& url);
// The same, but each segment is decoded twice and its characters are encoded in `encoding`
// before escaping. A character that `encoding` cannot hold makes the call fail with the
// converter's error.
URL PercentEncodeURLWithEncoding(const URL& url, const IANANamedTextEncoding& encoding);
