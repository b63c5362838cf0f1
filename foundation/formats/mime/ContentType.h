// ContentTypeReceiver: the StructuredFieldReceiver that reads a Content-Type field value
//
//     multipart/signed; protocol="application/pkcs7-signature"; micalg=sha1; boundary="xyz"
//
// into a type value and the parameters "boundary", "type", "charset", "micalg" and "protocol".
// Type, subtype and parameter names are matched in lowercase; a value is an atom or a quoted
// string; comments are skipped and domain literals ignored. Overlong words and values are cut at
// their capacity without error. HashAlgorithmReceiver reads the "micalg" list.
#pragma once

#include "foundation/formats/hashing/HashAlgorithmSet.h"
#include "foundation/formats/mime/BoundedCopy.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/formats/mime/StructuredField.h"

#include <cstddef>
#include <string>
#include <string_view>

// Reads a comma-separated list of hash algorithm names into a set: blanks and control bytes are
// dropped, names are lowercased, an unknown name adds nothing. A name longer than 20 bytes throws
// DataOverflow.
class HashAlgorithmReceiver : public DataReceiver {
public:
    static constexpr std::size_t nameCapacity = 20;

    DataReceiver& operator()(HashAlgorithmSet& target);

    // Empties the name and the target set.
    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    void AddName();

    char name_[nameCapacity] = {};
    std::size_t length_ = 0;
    HashAlgorithmSet* target_ = nullptr;
};

class ContentTypeReceiver : public StructuredFieldReceiver {
public:
    static constexpr std::size_t wordCapacity = 80;
    static constexpr std::size_t boundaryCapacity = 80;
    static constexpr std::size_t typeParameterCapacity = 80;
    static constexpr std::size_t charsetCapacity = 40;
    static constexpr std::size_t protocolCapacity = 80;
    // "/" and "=" are specials in a Content-Type value.
    static const MIMEByteSet extraSpecialCharacters;

    ContentTypeReceiver();
    ContentTypeReceiver(const ContentTypeReceiver&) = delete;
    ContentTypeReceiver& operator=(const ContentTypeReceiver&) = delete;

    // The type of a message without a Content-Type field; empties every parameter.
    void Reset(MIMEType defaultType);
    // A present field is always read from text/plain, whatever default was set.
    void Start() override { Reset(MIMEType::textPlain); }
    void ReceiveSpecialCharacter(unsigned char c) override;
    DataReceiver& StartAtom() override;
    // The receiver of the value of the (lowercase) parameter `name`.
    virtual DataReceiver& StartAttribute(std::string_view name);
    void ReceiveEnd() override { ProcessWord(); }

    MIMEMajorType MajorType() const { return major_; }
    MIMEType Type() const { return type_; }
    const std::string& Boundary() const { return boundary_; }
    const std::string& TypeParameter() const { return typeParameter_; }
    const std::string& Protocol() const { return protocol_; }
    const HashAlgorithmSet& Micalg() const { return micalg_; }
    // The "charset" parameter, lowercased; "iso-8859-1" when none was given.
    std::string_view CharacterSet() const;

private:
    void ProcessWord();

    MIMEMajorType major_;
    MIMEType type_;
    std::string word_;
    unsigned char lastSpecial_ = ' ';
    std::string boundary_;
    std::string typeParameter_;
    std::string charset_;
    std::string protocol_;
    HashAlgorithmSet micalg_;
    BoundedCopy filler_;
    HashAlgorithmReceiver micalgReader_;
};
