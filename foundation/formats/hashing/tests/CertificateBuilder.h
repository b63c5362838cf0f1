// Certificates made by tests: a small DER writer and the description of a certificate whose
// every field a test chooses (version field present or not, serial number, algorithms, names,
// validity times). The signature is arbitrary bytes: reading a certificate never checks it.
#pragma once

#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace CertificateTest {

using Der = std::string;

// Tag, length (short or long form) and content.
inline Der Tlv(std::uint8_t tag, const Der& content) {
    Der out(1, static_cast<char>(tag));
    const std::size_t length = content.size();
    if (length < 0x80) {
        out += static_cast<char>(length);
    } else {
        Der digits;
        for (std::size_t rest = length; rest > 0; rest >>= 8)
            digits.insert(digits.begin(), static_cast<char>(rest & 0xff));
        out += static_cast<char>(0x80 | digits.size());
        out += digits;
    }
    return out + content;
}

inline Der Sequence(std::initializer_list<Der> items) {
    Der content;
    for (const Der& item : items)
        content += item;
    return Tlv(0x30, content);
}

// An INTEGER of the given two's-complement content bytes.
inline Der IntegerBytes(const Der& content) {
    return Tlv(0x02, content);
}

// An INTEGER of a small value, in the fewest content bytes.
inline Der Integer(std::int64_t value) {
    Der content;
    do {
        content.insert(content.begin(), static_cast<char>(value & 0xff));
        value >>= 8;
    } while (!((value == 0 && (content.front() & 0x80) == 0) ||
               (value == -1 && (content.front() & 0x80) != 0)));
    return IntegerBytes(content);
}

inline Der Oid(std::initializer_list<std::uint32_t> arcs) {
    auto arc = arcs.begin();
    const std::uint32_t first = *arc++;
    const std::uint32_t second = *arc++;
    Der content(1, static_cast<char>(first * 40 + second));
    for (; arc != arcs.end(); ++arc) {
        Der base128(1, static_cast<char>(*arc & 0x7f));
        for (std::uint32_t rest = *arc >> 7; rest > 0; rest >>= 7)
            base128.insert(base128.begin(), static_cast<char>(0x80 | (rest & 0x7f)));
        content += base128;
    }
    return Tlv(0x06, content);
}

inline Der Utf8String(const std::string& text) {
    return Tlv(0x0c, text);
}
inline Der PrintableString(const std::string& text) {
    return Tlv(0x13, text);
}
inline Der UtcTime(const std::string& text) {
    return Tlv(0x17, text);
}
inline Der GeneralizedTime(const std::string& text) {
    return Tlv(0x18, text);
}
inline Der BitString(const Der& bytes) {
    return Tlv(0x03, Der(1, '\0') + bytes);
}

// One attribute of a name: its type and its value (a whole string element).
struct Attribute {
    Der type;
    Der value;
};

inline const Der commonName = Oid({2, 5, 4, 3});
inline const Der organization = Oid({2, 5, 4, 10});
inline const Der country = Oid({2, 5, 4, 6});

// A name of relative distinguished names, each a set of one or more attributes.
inline Der Name(std::initializer_list<std::initializer_list<Attribute>> rdns) {
    Der content;
    for (const auto& rdn : rdns) {
        Der set;
        for (const Attribute& attribute : rdn)
            set += Sequence({attribute.type, attribute.value});
        content += Tlv(0x31, set);
    }
    return Tlv(0x30, content);
}

// A name of single-attribute RDNs, in order.
inline Der SimpleName(std::initializer_list<Attribute> attributes) {
    Der content;
    for (const Attribute& attribute : attributes)
        content += Tlv(0x31, Sequence({attribute.type, attribute.value}));
    return Tlv(0x30, content);
}

inline const Der ecdsaWithSHA256 = Oid({1, 2, 840, 10045, 4, 3, 2});
inline const Der ed25519 = Oid({1, 3, 101, 112});
inline const Der unknownAlgorithm = Oid({1, 3, 6, 1, 4, 1, 99999, 7});

struct Certificate {
    // The encoded version field (2 for version 3); none for a certificate without it.
    std::optional<std::int64_t> version = 2;
    Der serial = Integer(255);
    Der signatureAlgorithm = ecdsaWithSHA256;
    Der issuer = SimpleName({{commonName, Utf8String("issuer")}});
    Der notBefore = UtcTime("200102030405Z");
    Der notAfter = GeneralizedTime("20510607080910Z");
    Der subject = SimpleName({{commonName, Utf8String("subject")}});
    Der keyAlgorithm = ed25519;

    Der Encoded() const {
        const Der algorithm = Sequence({signatureAlgorithm});
        Der versionField;
        if (version) versionField = Tlv(0xa0, Integer(*version));
        const Der key = Sequence({Sequence({keyAlgorithm}), BitString(Der(32, '\x11'))});
        const Der body = Sequence({versionField, serial, algorithm, issuer,
                                   Sequence({notBefore, notAfter}), subject, key});
        return Sequence({body, algorithm, BitString(Der(8, '\x22'))});
    }
};

// The certificate read by the crypto library; null when the library refuses the encoding.
inline AutoX509 Parsed(const Der& der) {
    const auto* at = reinterpret_cast<const unsigned char*>(der.data());
    return AutoX509(Crypto().d2i_X509(nullptr, &at, static_cast<long>(der.size())));
}

} // namespace CertificateTest
