// STDFileTransform: how the agent keeps a site file: as published (plain), in the compressed-file
// form, or encrypted for this agent with AES-256-CBC, with the key material of that form. It
// travels as a small record (a version byte 0, the type byte, and for the encrypted form the
// 16-byte initialisation vector and the 32-byte key) and chooses the filter through which the
// stored file is written (STDFileEncoder) or read back (STDFileDecoder).
#pragma once

#include "agent/crypto/envelopes/symmetric/SymmetricCipher.h"
#include "agent/net/relayio/CompressionRemover.h"
#include "agent/sites/gather/CompressedFileWriter.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>
#include <string>
#include <vector>

// A transform record that cannot be read; the message says why.
class InvalidSTDFileTransform : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

class STDFileTransform {
public:
    enum TransformType : std::uint32_t { plain = 0, compressed = 1, encrypted = 2 };

    // Plain, with no key material.
    STDFileTransform() = default;
    STDFileTransform(TransformType type, ConstData initialisationVector, ConstData key);

    static STDFileTransform Plain() { return STDFileTransform(); }
    static STDFileTransform Compressed() { return STDFileTransform(compressed, {}, {}); }
    static STDFileTransform Encrypted(ConstData initialisationVector, ConstData key) {
        return STDFileTransform(encrypted, initialisationVector, key);
    }

    TransformType Type() const { return type_; }
    const std::vector<unsigned char>& InitialisationVector() const { return iv_; }
    const std::vector<unsigned char>& Key() const { return key_; }

    friend bool operator==(const STDFileTransform&, const STDFileTransform&) = default;

private:
    TransformType type_ = plain;
    std::vector<unsigned char> iv_;
    std::vector<unsigned char> key_;
};

// The record of `transform`: 2 bytes, or 50 for the encrypted form.
std::string WriteSTDFileTransform(const STDFileTransform& transform);

// Reads one record from the front of `buffer`, consuming exactly its bytes and leaving the rest.
// Throws InvalidSTDFileTransform; the version and type bytes examined before a failure stay
// consumed. The encrypted form's sizes come from the cipher, so reading one needs the crypto
// library.
STDFileTransform ReadSTDFileTransform(ConstBuffer& buffer);

// Writes a site file in its stored form. One file at a time.
class STDFileEncoder {
public:
    // The receiver into which the caller writes the file's plain bytes; the stored bytes go to
    // `stored`, which must outlive the stream.
    DataReceiver& operator()(DataReceiver& stored, const STDFileTransform& transform);

private:
    CompressedFileWriter writer_;
    SymmetricCipher cipher_;
};

// Reads a site file back from its stored form. One file at a time. A wrong key or damaged
// encrypted data fail at the end of the stream.
class STDFileDecoder {
public:
    // The receiver into which the caller feeds the stored bytes; the plain bytes go to `plain`,
    // which must outlive the stream. The compressed form passes data without the compressed-file
    // signature unchanged.
    DataReceiver& operator()(DataReceiver& plain, const STDFileTransform& transform);

private:
    CompressionRemover remover_;
    SymmetricCipher cipher_;
};
