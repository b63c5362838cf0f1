// STDFileTransform: how the agent stores a site file: as published (plain), compressed, or
// encrypted with AES-256-CBC under the initialisation vector and key it carries. Serialised as
// a format byte 0, the type byte, and for the encrypted form 16 vector bytes and 32 key bytes.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <cstdint>
#include <string>
#include <vector>

// A serialised transform that cannot be read; the message says why.
class InvalidSTDFileTransform : public ExceptionPL {
public:
    explicit InvalidSTDFileTransform(const char* reason);
};

class STDFileTransform {
public:
    enum TransformType : std::int32_t { plain = 0, compressed = 1, encrypted = 2 };

    STDFileTransform() = default;
    STDFileTransform(TransformType type, ConstData iv, ConstData key)
        : type_(type), iv_(iv.begin(), iv.end()), key_(key.begin(), key.end()) {}

    static STDFileTransform Plain() { return STDFileTransform(); }
    static STDFileTransform Compressed() { return STDFileTransform(compressed, {}, {}); }
    static STDFileTransform Encrypted(ConstData iv, ConstData key) {
        return STDFileTransform(encrypted, iv, key);
    }

    TransformType Type() const { return type_; }
    ConstData InitialisationVector() const { return ConstData(iv_.data(), iv_.size()); }
    ConstData Key() const { return ConstData(key_.data(), key_.size()); }

private:
    TransformType type_ = plain;
    std::vector<std::uint8_t> iv_;
    std::vector<std::uint8_t> key_;
};

// The serialised form.
std::string WriteSTDFileTransform(const STDFileTransform& transform);
// Consumes one serialised transform from the front of `in`; throws InvalidSTDFileTransform.
STDFileTransform ReadSTDFileTransform(ConstBuffer& in);
