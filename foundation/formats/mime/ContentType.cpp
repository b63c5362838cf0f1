#include "foundation/formats/mime/ContentType.h"

#include "foundation/formats/hashing/HashAlgorithmNames.h"

namespace {

std::uint8_t LowercaseASCII(std::uint8_t byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<std::uint8_t>(byte - 'A' + 'a') : byte;
}

ConstData BytesOf(const std::string& text) {
    return ConstData(text.data(), text.size());
}

} // namespace

DataReceiver& HashAlgorithmReceiver::operator()(HashAlgorithmSet& target) {
    target_ = &target;
    return *this;
}

void HashAlgorithmReceiver::Start() {
    length_ = 0;
    target_->Clear();
}

void HashAlgorithmReceiver::AddName() {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(name_);
    target_->Insert(LookupHashAlgorithmNID(UStringRef<UTF8>(begin, begin + length_)));
    length_ = 0;
}

void HashAlgorithmReceiver::Receive(ConstData bytes) {
    for (const std::uint8_t byte : bytes) {
        if (byte == ',') {
            AddName();
        } else if (byte > 32) {
            if (length_ == nameCapacity) throw DataOverflow();
            name_[length_++] = static_cast<char>(LowercaseASCII(byte));
        }
    }
}

void HashAlgorithmReceiver::ReceiveEnd() {
    AddName();
}

const MIMEByteSet ContentTypeReceiver::extraSpecialCharacters("/=");

ContentTypeReceiver::ContentTypeReceiver() {
    extraSpecial = &extraSpecialCharacters;
    Reset(MIMEType::textPlain);
}

void ContentTypeReceiver::Reset(MIMEType defaultType) {
    type_ = defaultType;
    major_ = defaultType.Major();
    lastSpecial_ = ' ';
    word_.clear();
    boundary_.clear();
    typeParameter_.clear();
    charset_.clear();
    protocol_.clear();
    micalg_.Clear();
}

void ContentTypeReceiver::ProcessWord() {
    switch (lastSpecial_) {
    case ' ':
        major_ = MIMEMajorType::Lookup(BytesOf(word_));
        break;
    case '/':
        type_ = MIMEType::Lookup(major_, BytesOf(word_));
        break;
    case ';':
    case '=':
        break;
    default:
        throw InvalidMIMEData();
    }
}

void ContentTypeReceiver::ReceiveSpecialCharacter(unsigned char c) {
    ProcessWord();
    lastSpecial_ = c;
}

DataReceiver& ContentTypeReceiver::StartAtom() {
    switch (lastSpecial_) {
    case ' ':
    case '/':
    case ';':
        return filler_(word_, wordCapacity, BoundedCopy::Case::lower);
    case '=':
        return StartAttribute(word_);
    default:
        throw InvalidMIMEData();
    }
}

DataReceiver& ContentTypeReceiver::StartAttribute(std::string_view name) {
    if (name == "boundary") return filler_(boundary_, boundaryCapacity);
    if (name == "type") return filler_(typeParameter_, typeParameterCapacity);
    if (name == "protocol") return filler_(protocol_, protocolCapacity);
    if (name == "charset") return filler_(charset_, charsetCapacity, BoundedCopy::Case::lower);
    if (name == "micalg") return micalgReader_(micalg_);
    return DataReceiver::Ignore();
}

std::string_view ContentTypeReceiver::CharacterSet() const {
    return charset_.empty() ? std::string_view("iso-8859-1") : std::string_view(charset_);
}
