// Helpers of the message tests: views of standard strings and back, documents parsed into their
// root, and the messages a receiving walk hands on.
#pragma once

#include "agent/ui/messages/UIDocuments.h"
#include "foundation/formats/xml/SAXParser.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace uimessagestests {

// A test run under each locale of its parameter, skipped where that locale is not installed.
class UnderLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
};

inline UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline std::string Str(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

inline std::unique_ptr<XMLElement> Parse(const std::string& document) {
    return SimpleXML::ParseXMLToTree(View(document));
}

// Every message of `document` that the catalogue `Variant` knows, in order.
template <class Variant>
std::vector<Variant> Received(const std::string& document) {
    std::vector<Variant> messages;
    ReadUIMessages<Variant>(*Parse(document),
                            [&](Variant&& m) { messages.push_back(std::move(m)); });
    return messages;
}

// The single message of type M in `document`; a test failure when there is not exactly one.
template <class M, class Variant>
M ReceivedOne(const std::string& document) {
    const std::vector<Variant> messages = Received<Variant>(document);
    if (messages.size() != 1 || !std::holds_alternative<M>(messages.front())) {
        ADD_FAILURE() << "not one " << M::xmlTag << " in " << document;
        return M();
    }
    return std::get<M>(messages.front());
}

// A document with the root "UIToClient" holding `body` (message elements).
inline std::string UIDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UIToClient>" + body + "</UIToClient>";
}

inline std::string ClientDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ClientToUI>" + body + "</ClientToUI>";
}

} // namespace uimessagestests
