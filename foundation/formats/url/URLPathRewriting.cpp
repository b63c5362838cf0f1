// Path rewriting component by component.
#include "foundation/formats/url/URLPathRewriting.h"

#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLEncoder.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLPathBuilder.h"

namespace {

// An empty path builder, absolute when `path` is.
URLPathBuilder StartLike(const URLPath& path) {
    URLPathBuilder builder;
    if (path.IsAbsolute()) builder.Absolute();
    return builder;
}

// `path` with each component's whole text replaced by `rewrite(component)`.
template <class Rewrite>
CopiedURLPath RewriteComponents(const URLPath& path, Rewrite rewrite) {
    URLPathBuilder builder = StartLike(path);
    for (URLPathLoop loop(path, URLPathLoop::AtStart()); !loop.Done(); ++loop)
        builder.AddEncoded(rewrite(loop.Current()).Ref());
    return CopiedURLPath(builder.Result());
}

// The URL with its path (when it has one) rewritten by `rewrite`.
template <class Rewrite>
URL RewritePath(const URL& url, Rewrite rewrite) {
    const URLInfo info(url);
    if (!info.HasPath()) return url;
    URLBuilder builder(info);
    builder.Path(RewriteComponents(info.Path(), rewrite).UText());
    return builder.Finish();
}

AutoUString<UTF8> WholeText(const URLPathComponent& component) {
    return MakeUString(component.UText());
}

} // namespace

CopiedURLPath PopLastComponent(const URLPath& path) {
    URLPathBuilder builder = StartLike(path);
    URLPathLoop loop(path, URLPathLoop::AtStart());
    while (!loop.Done()) {
        const URLPathComponent component = loop.Current();
        if ((++loop).Done()) break;
        builder.AddEncoded(component.UText());
    }
    return CopiedURLPath(builder.Result());
}

URL PopLastPathComponent(const URL& url) {
    URLBuilder builder(url);
    if (builder.GetPath())
        builder.Path(PopLastComponent(URLPath(builder.GetPath()->Ref())).UText());
    return builder.Finish();
}

CopiedURLPath ReplacePathComponent(const URLPath& path, const URLPathComponent& from,
                                   const URLPathComponent& to) {
    return RewriteComponents(path, [&](const URLPathComponent& component) {
        return WholeText(component == from ? to : component);
    });
}

void ReplacePathComonents(URLBuilder& builder, const URLPathComponent& from,
                          const URLPathComponent& to) {
    if (!builder.GetPath()) return;
    const CopiedURLPath original(builder.GetPath()->Ref());
    builder.Path(ReplacePathComponent(original.Path(), from, to).UText());
}

URL ReplacePathComponent(const URL& url, const URLPathComponent& from, const URLPathComponent& to) {
    URLBuilder builder(url);
    ReplacePathComonents(builder, from, to);
    return builder.Finish();
}

URL PercentEncodeURL(const URL& url) {
    return RewritePath(url, [](const URLPathComponent& segment) {
        const AutoUString<UTF8> decoded = URLEncodedData(segment.UText()).DecodedUText();
        return PercentEncodeUTF8(decoded.Ref(), URLEncoder::Unreserved());
    });
}

URL PercentEncodeURLWithEncoding(const URL& url, const IANANamedTextEncoding& encoding) {
    return RewritePath(url, [&encoding](const URLPathComponent& segment) {
        const AutoUString<UTF8> once = URLEncodedData(segment.UText()).DecodedUText();
        const AutoUString<UTF8> twice = PercentDecodeUTF8(once.Ref());
        return PercentEncodeToUTF8WithEncoding(twice.Ref(), encoding, URLEncoder::Unreserved(),
                                               CharacterSet::Stop);
    });
}
