// Reference resolution (RFC 3986 section 5.2, strict form) and the URLs made from file and
// directory names or with another scheme. Every result is put together by URLBuilder, so the
// rules of URLBuilder::Finish apply: with a host the path is absolute and free of dot segments,
// an empty query writes no '?', and a relative path keeps a ':' of its first component escaped.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"

// A name given as a file or directory name is empty, "." or ".." (also when escaped, as "%2e"):
// it names no entry of its own (as a path component it would name the folder or its parent).
class UnusableURLFileName : public DebuggableException {};

// `reference` resolved against `base` (the right operand). A reference that repeats the base's
// scheme is not treated specially: "http:g" against "http://a/b" is "http:g".
URL operator+(const URLInfo& reference, const URLInfo& base);
URL operator+(const URL& reference, const URL& base);

// The file `name` beside the base's last path component: "s://h/d/f" or "s://h/d/" with "n" give
// "s://h/d/n". The name is always one path component: a '/' in it is escaped ("%2f"), a ':' cannot
// start a scheme, and a '%' is the character ("report%41.txt" gives "report%2541.txt"). Throws
// UnusableURLFileName for the names "", "." and "..".
URL AddFileName(const URLInfo& base, const UStringRef<UTF8>& name);
URL AddFileName(const URL& base, const UStringRef<UTF8>& name);
// The same with a '/' after the name: "s://h/d/" with "n" gives "s://h/d/n/".
URL AddDirectoryName(const URLInfo& base, const UStringRef<UTF8>& name);
URL AddDirectoryName(const URL& base, const UStringRef<UTF8>& name);

// A relative URL whose path is the one component `name`, encoded ("a b" gives "a%20b", "a:b"
// gives "a%3ab"). Throws UnusableURLFileName as AddFileName does.
URL MakeRelativeURLFromFileName(const UStringRef<UTF8>& name);
// The same followed by '/' ("dir" gives "dir/").
URL MakeRelativeURLFromDirectoryName(const UStringRef<UTF8>& name);

// The URL taken apart and put together again with the scheme "https" when `https` is set; an
// unchanged copy otherwise.
URL MakeURLHttpsIfRequested(const URL& url, bool https);
// The URL taken apart and put together again with the scheme "http".
URL MakeURLHttp(const URL& url);
