// The table of equivalent subjects, made from the Base64 lines built into the program.
#include "agent/crypto/names/EquivalentSubjects.h"

#include "EquivalentSubjectLines.h"
#include "agent/crypto/certificates/Certificates.h"
#include "foundation/formats/base64/Base64.h"

EquivalentSubjectHolder::EquivalentSubjectHolder()
    : EquivalentSubjectHolder(BuiltInEquivalentSubjectLines()) {}

EquivalentSubjectHolder::EquivalentSubjectHolder(const std::vector<std::string>& base64Lines) {
    for (const std::string& line : base64Lines)
        certificates_.push_back(ReadBase64EncodedX509String(line));
    for (std::size_t i = 0; i + 1 < certificates_.size(); i += 2)
        pairs_.emplace_back(certificates_[i].Get(), certificates_[i + 1].Get());
}

std::vector<std::string> BuiltInEquivalentSubjectLines() {
    std::vector<std::string> lines;
    for (const char* const* line = equivalentSubjectLines; *line; ++line)
        lines.emplace_back(*line);
    return lines;
}

void InitializeEquivalentSubjectHolder() {
    TheEquivalentSubjectHolder();
}

const EquivalentSubjectHolder& TheEquivalentSubjectHolder() {
    static const EquivalentSubjectHolder holder;
    return holder;
}

AutoX509 ReadBase64EncodedX509String(const std::string& text) {
    const std::vector<unsigned char> der = Base64Decode(ConstData(text.data(), text.size()));
    return CreateX509(ConstData(der.data(), der.data() + der.size()));
}
