// Building paths component by component.
#include "foundation/formats/url/URLPathBuilder.h"

#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLEncoder.h"
#include "foundation/text/textops/TextBuilding.h"

URLPathBuilder& URLPathBuilder::Reset() {
    path_ = UStringRef<UTF8>();
    return *this;
}

URLPathBuilder& URLPathBuilder::Absolute() {
    if (!Result().IsAbsolute()) path_ = (U8("/") + path_.Ref()).Ref();
    return *this;
}

URLPathBuilder& URLPathBuilder::Relative() {
    if (Result().IsAbsolute()) path_.erase(0, 1);
    return *this;
}

void URLPathBuilder::StartComponent() {
    if (!path_.IsEmpty() && path_.end()[-1] != '/') path_ += '/';
}

URLPathBuilder& URLPathBuilder::Add(const UStringRef<UTF8>& component) {
    StartComponent();
    path_ += PercentEncodeTextUTF8(component, URLEncoder::PChar()).Ref();
    return *this;
}

URLPathBuilder& URLPathBuilder::Add(const UStringRef<UTF8>& component,
                                    const UStringRef<UTF8>& parameters) {
    Add(component);
    path_ += ';';
    path_ += PercentEncodeTextUTF8(parameters, URLEncoder::PChar()).Ref();
    return *this;
}

URLPathBuilder& URLPathBuilder::AddEncoded(const UStringRef<UTF8>& component) {
    StartComponent();
    path_ += PercentEncodeUTF8(component, URLEncoder::PChar()).Ref();
    return *this;
}

URLPathBuilder& URLPathBuilder::Add(URLPath path) {
    const bool empty = path_.IsEmpty();
    StartComponent();
    path_ += (empty ? path : path.RelativePart()).UText();
    return *this;
}

URLBuilder& URLPathBuilder::End() {
    if (!owner_) throw URLPartBuilderHasNoOwner();
    return owner_->Path(path_.Ref());
}
