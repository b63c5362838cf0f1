// Building queries element by element, and the encoding of query names and values.
#include "foundation/formats/url/URLQueryBuilder.h"

#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLEncoder.h"

#include <algorithm>
#include <string>

URLQueryBuilder& URLQueryBuilder::Reset() {
    query_ = UStringRef<UTF8>();
    return *this;
}

const ByteSet& URLQueryBuilder::ElementSet() {
    static const ByteSet set = (URLEncoder::Query() - ByteSet::Of("?&=;+")) | ByteSet::Of(" ");
    return set;
}

URLEncodedString URLQueryBuilder::Encode(const UStringRef<UTF8>& text) const {
    std::string encoded =
        PercentEncodeText(ConstData(text.begin(), text.SizeInUnits()), ElementSet());
    std::replace(encoded.begin(), encoded.end(), ' ', '+');
    return URLEncodedString(EncodingCast<UStringRef<UTF8>>(encoded));
}

URLQueryBuilder& URLQueryBuilder::Add(URLEncodedData element) {
    if (!query_.IsEmpty()) query_ += '&';
    query_ += element.UText();
    return *this;
}

URLQueryBuilder& URLQueryBuilder::Add(URLEncodedData name, URLEncodedData value) {
    Add(name);
    query_ += '=';
    query_ += value.UText();
    return *this;
}

URLBuilder& URLQueryBuilder::End() {
    if (!owner_) throw URLPartBuilderHasNoOwner();
    return owner_->Query(Result());
}
