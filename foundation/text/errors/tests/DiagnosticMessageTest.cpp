// The diagnostic text of the exception being handled, for each kind of exception, and outside
// any handler.
#include "foundation/text/errors/DiagnosticMessage.h"

#include "foundation/core/exceptions/DebuggableException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::string Text(const AutoUString<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

class MessageCarrying : public DebuggableException {
public:
    UStringRef<UTF8> uwhat() const noexcept override {
        return EncodingCast<UStringRef<UTF8>>("a message of its own \xC3\xA9");
    }
};

template <class Throw>
std::string DiagnosticOf(Throw raise) {
    try {
        raise();
    } catch (...) {
        return Text(MakeDiagnosticMessage());
    }
    return "nothing thrown";
}

TEST(DiagnosticMessageTest, EachKindOfExceptionGivesItsText) {
    EXPECT_EQ(DiagnosticOf([] { throw DataOverflow(); }), "DataOverflow");
    EXPECT_EQ(DiagnosticOf([] { throw MessageCarrying(); }), "a message of its own \xC3\xA9");
    EXPECT_EQ(DiagnosticOf([] { throw std::runtime_error("disk full"); }), "disk full");
    EXPECT_EQ(DiagnosticOf([] { throw 42; }), "No diagnostic message available");
    EXPECT_EQ(DiagnosticOf([] { throw "a text"; }), "No diagnostic message available");
}

TEST(DiagnosticMessageTest, OutsideAHandlerThereIsNoMessage) {
    EXPECT_EQ(Text(MakeDiagnosticMessage()), "No diagnostic message available");
}

TEST(DiagnosticMessageTest, ANestedHandlerDescribesTheInnermostException) {
    try {
        throw std::logic_error("outer");
    } catch (...) {
        EXPECT_EQ(DiagnosticOf([] { throw DataOverflow(); }), "DataOverflow");
        EXPECT_EQ(Text(MakeDiagnosticMessage()), "outer");
    }
}

} // namespace
