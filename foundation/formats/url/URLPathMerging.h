// Path merging and dot-segment removal: the path steps of reference resolution (RFC 3986 section
// 5.2.3 and 5.2.4) and of URLBuilder::Finish.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"

// The path of `reference` placed after the base's: "/" and the reference's path when the base has
// an authority and no path; else the base's path up to and including its last '/' followed by the
// reference's path; the reference's path alone when the base has no path or no '/' in it.
CopiedURLPath MergePaths(const URLInfo& base, const URLInfo& reference);

// The path with its "." and ".." segments applied, by the rules of RFC 3986 section 5.2.4, except
// that ".." never counts an empty segment: "/a//../b" gives "/b" ("/a/b" in the RFC). A ".."
// above the root is dropped: "/../g" gives "/g".
CopiedURLPath RemoveDotSegments(URLPath path);

// Removes the last segment of `path`: first one trailing '/', then everything from the last
// remaining '/' on, or the whole text when none remains. Nothing happens to an empty text.
void RemoveLastURLPathSegment(CopiedUString<UTF8>& path);

// The bytes up to the first '/' after the first byte when the text begins with '/', else up to
// the first '/'; the empty text for an empty argument.
AutoUString<UTF8> FirstURLPathComponent(const UStringRef<UTF8>& path);
