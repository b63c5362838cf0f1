// The process-wide encoding labels live in one object made on first use, so that they are ready
// even for code that runs during static initialisation.
#include "foundation/charset/ProcessEncodings.h"

#include "foundation/charset/CharacterSet.h"
#include "foundation/charset/CharacterSetNames.h"

#include <clocale>

namespace {

struct EncodingLabel {
    explicit EncodingLabel(const std::string& text) : name(text), encoding(text) {}
    void Set(const std::string& text) {
        encoding = IANANamedTextEncoding(text);
        name = text;
    }

    std::string name;
    IANANamedTextEncoding encoding;
};

struct ProcessEncodingLabels {
    EncodingLabel zqv{"US-ASCII"};
    EncodingLabel local{"US-ASCII"};
    const EncodingLabel utf8{"UTF-8"};
};

ProcessEncodingLabels& Labels() {
    static ProcessEncodingLabels labels;
    return labels;
}

// The standard name of the set `name` opens (null: ICU's default converter), or the default
// converter's name when it cannot be opened.
std::string OpenedSetName(const char* name) {
    try {
        return CharacterSet(name, CharacterSet::Stop, true).Name();
    } catch (const ICUResult&) {
        return GetDefaultCharacterSetName();
    }
}

} // namespace

void InitializeEncoding(const std::string& zqvName, bool overrideToUTF8) {
    ProcessEncodingLabels& labels = Labels();
    labels.zqv.Set(OpenedSetName(zqvName.empty() ? nullptr : zqvName.c_str()));
    std::string local = OpenedSetName(nullptr);
    if (overrideToUTF8 && std::setlocale(LC_ALL, "en_US.UTF-8") != nullptr) local = "utf-8";
    labels.local.Set(local);
}

const std::string& GetZQVEncodingName() {
    return Labels().zqv.name;
}

const std::string& GetLocalEncodingName() {
    return Labels().local.name;
}

const std::string& GetUTF8EncodingName() {
    return Labels().utf8.name;
}

const IANANamedTextEncoding& GetZQVNamedTextEncoding() {
    return Labels().zqv.encoding;
}

const IANANamedTextEncoding& GetLocalEncoding() {
    return Labels().local.encoding;
}

const IANANamedTextEncoding& GetUTF8Encoding() {
    return Labels().utf8.encoding;
}
