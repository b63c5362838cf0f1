// MimeContentType: the parts of a Content-Type field value that the masthead reader looks at,
// and ContentTypeMaker, the DataReceiver that collects a field value and parses it:
//
//     multipart/signed; protocol="application/pkcs7-signature"; boundary="xyz"
//
// Type and subtype are lower-cased; parameter names compare without regard to case; a value may
// be a token or a quoted string (backslash quotes the next character). A value without a slash
// leaves the type empty; the reader treats that like any type it does not know.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstddef>
#include <string>
#include <string_view>

struct MimeContentType {
    std::string type;
    std::string subtype;
    // The "boundary" parameter; empty when absent.
    std::string boundary;
    // The "type" parameter (of multipart/related); empty when absent.
    std::string typeParameter;

    bool Is(std::string_view wantedType, std::string_view wantedSubtype) const {
        return type == wantedType && subtype == wantedSubtype;
    }
    // text/plain, the type of an entity without a Content-Type field.
    static MimeContentType TextPlain() { return {"text", "plain", {}, {}}; }
    static MimeContentType Parse(std::string_view value);
};

class ContentTypeMaker : public DataReceiver {
public:
    // Values longer than this are cut; no Content-Type a masthead carries comes near it.
    static constexpr std::size_t capacity = 2048;

    // The value is parsed into `target` at ReceiveEnd.
    void Bind(MimeContentType& target) { target_ = &target; }
    void Start() override { text_.clear(); }
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    MimeContentType* target_ = nullptr;
    std::string text_;
};
