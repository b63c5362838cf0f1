// MIME type values. MIMEMajorType holds one of the seven major types (7: unrecognised);
// MIMEType holds major * 4096 + the subtype's position in its major type's table, one past the
// last position for an unrecognised subtype, and 0x7000 for an unrecognised major type. So
// text/plain is 0, application/pkcs7-signature 0x4018 and multipart/signed 0x500B. Lookups are
// exact and case-sensitive: callers lowercase first.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

class MIMEMajorType {
public:
    enum Type : std::uint32_t {
        text = 0,
        image = 1,
        audio = 2,
        video = 3,
        application = 4,
        multipart = 5,
        message = 6,
        unrecognised = 7,
    };

    constexpr MIMEMajorType() = default;
    constexpr MIMEMajorType(Type type) : type_(type) {}
    constexpr Type Value() const { return type_; }

    // The major type whose lowercase name equals the text; `unrecognised` when none does.
    static Type Lookup(ConstData text);
    // The name ("text" …); null for an unrecognised major type.
    const char* Name() const;

    friend constexpr bool operator==(MIMEMajorType, MIMEMajorType) = default;

private:
    Type type_ = text;
};

class MIMEType {
public:
    enum Type : std::uint32_t {
        textPlain = 0x0000,
        applicationPKCS7Signature = 0x4018,
        multipartDigest = 0x5002,
        multipartRelated = 0x5009,
        multipartSigned = 0x500B,
        messageRFC822 = 0x6000,
        unrecognisedMajor = 0x7000,
    };

    constexpr MIMEType() = default;
    constexpr MIMEType(Type type) : type_(type) {}
    constexpr explicit MIMEType(std::uint32_t value) : type_(static_cast<Type>(value)) {}
    constexpr Type Value() const { return type_; }
    constexpr MIMEMajorType Major() const {
        return MIMEMajorType(static_cast<MIMEMajorType::Type>(type_ / 4096));
    }

    // The value of the subtype `text` (a lowercase key) of the major type: its major type's
    // unrecognised value when no key matches, 0x7000 for an unrecognised major type.
    static Type Lookup(MIMEMajorType major, ConstData text);
    // The subtype's name ("PKCS7-Signature" …); null for an unrecognised major type or subtype.
    const char* Name() const;

    friend constexpr bool operator==(MIMEType, MIMEType) = default;

private:
    Type type_ = textPlain;
};
