// Reference resolution and the URLs made from names or with another scheme.
#include "foundation/formats/url/URLResolution.h"

#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLPathMerging.h"
#include "foundation/text/textops/TextComparison.h"

namespace {

// Authority, path (dot segments removed) and query of `from`, as far as it has them.
void TakeAuthorityPathAndQuery(URLBuilder& target, const URLInfo& from) {
    if (from.HasAuthority()) target.Authority(from.Authority());
    if (from.HasPath()) target.Path(RemoveDotSegments(from.Path()).UText());
    if (from.HasQuery()) target.Query(from.Query());
}

// Path and query of a reference without scheme and authority.
void TakeRelativePathAndQuery(URLBuilder& target, const URLInfo& reference, const URLInfo& base) {
    if (reference.HasPath()) {
        const CopiedURLPath path = reference.Path().IsAbsolute()
                                       ? RemoveDotSegments(reference.Path())
                                       : RemoveDotSegments(MergePaths(base, reference));
        target.Path(path.UText());
        if (reference.HasQuery()) target.Query(reference.Query());
        return;
    }
    if (base.HasPath()) target.Path(base.Path().UText());
    if (reference.HasQuery()) {
        target.Query(reference.Query());
    } else if (base.HasQuery()) {
        target.Query(base.Query());
    }
}

// A name is text: "%2e%2e" is a name of its own, written "%252e%252e", not "..".
void CheckName(const UStringRef<UTF8>& name) {
    if (name.IsEmpty() || name == U8(".") || name == U8("..")) throw UnusableURLFileName();
}

URL WithScheme(const URL& url, const char* scheme) {
    return URLBuilder(url).Scheme(scheme).Finish();
}

} // namespace

URL operator+(const URLInfo& reference, const URLInfo& base) {
    URLBuilder target;
    if (reference.HasScheme()) {
        target.Scheme(reference.Scheme());
        TakeAuthorityPathAndQuery(target, reference);
    } else {
        if (reference.HasAuthority()) {
            TakeAuthorityPathAndQuery(target, reference);
        } else {
            TakeRelativePathAndQuery(target, reference, base);
            if (base.HasAuthority()) target.Authority(base.Authority());
        }
        if (base.HasScheme()) target.Scheme(base.Scheme());
    }
    if (reference.HasFragment()) target.Fragment(reference.Fragment());
    return target.Finish();
}

URL operator+(const URL& reference, const URL& base) {
    return URLInfo(reference) + URLInfo(base);
}

URL& URL::operator+=(const URL& base) {
    URL resolved = *this + base;
    return *this = std::move(resolved);
}

URL AddFileName(const URLInfo& base, const UStringRef<UTF8>& name) {
    const URL reference = MakeRelativeURLFromFileName(name);
    return URLInfo(reference) + base;
}

URL AddFileName(const URL& base, const UStringRef<UTF8>& name) {
    return AddFileName(URLInfo(base), name);
}

URL AddDirectoryName(const URLInfo& base, const UStringRef<UTF8>& name) {
    const URL reference = MakeRelativeURLFromDirectoryName(name);
    return URLInfo(reference) + base;
}

URL AddDirectoryName(const URL& base, const UStringRef<UTF8>& name) {
    return AddDirectoryName(URLInfo(base), name);
}

URL MakeRelativeURLFromFileName(const UStringRef<UTF8>& name) {
    CheckName(name);
    URLBuilder builder;
    builder.Path().Add(name).End();
    return builder.Finish();
}

URL MakeRelativeURLFromDirectoryName(const UStringRef<UTF8>& name) {
    CheckName(name);
    URLBuilder builder;
    builder.Path().Add(name).Add(UStringRef<UTF8>()).End();
    return builder.Finish();
}

URL MakeURLHttpsIfRequested(const URL& url, bool https) {
    return https ? WithScheme(url, "https") : url;
}

URL MakeURLHttp(const URL& url) {
    return WithScheme(url, "http");
}
