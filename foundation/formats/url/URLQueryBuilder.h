// URLQueryBuilder: builds an encoded query ("k=v&x=") out of elements or name=value pairs.
// Encode() prepares a name or value: in it a space becomes '+', and '+', '&', '=', '?' and ';'
// are escaped, so that the pair survives form decoding; so is a '%' that would read back as an
// escape. A builder taken from a URLBuilder hands its query back with End().
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLEncodedData.h"
#include "foundation/formats/url/URLPathBuilder.h"
#include "foundation/text/strings/CopiedUString.h"

class URLBuilder;

class URLQueryBuilder {
public:
    // Standalone: empty, or starting with a copy of the encoded `query`.
    URLQueryBuilder() = default;
    explicit URLQueryBuilder(URLEncodedData query) : query_(query.UText()) {}
    // Owned by `owner`, which must outlive this builder.
    explicit URLQueryBuilder(URLBuilder& owner) : owner_(&owner) {}
    URLQueryBuilder(URLBuilder& owner, URLEncodedData query)
        : query_(query.UText()), owner_(&owner) {}

    URLQueryBuilder& Reset();
    bool Empty() const { return query_.IsEmpty(); }

    // `text` encoded as a query name or value: "a b+c&d=e" gives "a+b%2bc%26d%3de", "50%41"
    // gives "50%2541". '/', ':', '@' and a '%' that starts no escape stay as they are.
    URLEncodedString Encode(const UStringRef<UTF8>& text) const;
    // The byte set of Encode (before spaces turn into '+'): URLEncoder::Query() without '?', '&',
    // '=', ';' and '+', with the space.
    static const ByteSet& ElementSet();

    // A new element ('&' first unless the query is empty), appended unchanged.
    URLQueryBuilder& Add(URLEncodedData element);
    // A new element "name=value", both appended unchanged (the caller encodes them).
    URLQueryBuilder& Add(URLEncodedData name, URLEncodedData value);

    URLEncodedData Result() const { return URLEncodedData(query_.Ref()); }
    // Hands the query to the owning URLBuilder and returns it. Throws URLPartBuilderHasNoOwner
    // for a standalone builder.
    URLBuilder& End();

private:
    CopiedUString<UTF8> query_;
    URLBuilder* owner_ = nullptr;
};
