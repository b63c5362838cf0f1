// Whole fields put into a receiver: positions, names given as C text or UTF-8, values in bytes,
// UTF-8 or the local encoding, and empty bodies; under the C and C.UTF-8 locales.
#include "foundation/text/messages/MessageFields.h"

#include "foundation/text/messages/tests/MessageRecorder.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string cafe = "caf\xC3\xA9";

UStringRef<UTF8> Utf8(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

} // namespace

TEST(MessageFieldsTest, FieldsCarryTheirPositionsAndBytes) {
    MessageRecorder recorder;
    PutEntireField(recorder, 3, 17, ConstData("subject"), ConstData("hello"));
    PutEntireField(recorder, "to", ConstData("x"));
    PutEmptyBody(recorder, 21);
    EXPECT_EQ(recorder.Fields(), (std::vector<std::string>{"subject=hello", "to=x"}));
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events.front(), "Field(3,subject)");
    EXPECT_EQ(recorder.Body(), "");
    bool endsAt17 = false, unrangedAt0 = false;
    for (const std::string& event : recorder.events) {
        endsAt17 |= event == "EndField(17)";
        unrangedAt0 |= event == "Field(0,to)";
    }
    EXPECT_TRUE(endsAt17);
    EXPECT_TRUE(unrangedAt0);
}

TEST(MessageFieldsTest, CTextNamesTakeUTF8ValuesIntoTheLocalEncoding) {
    {
        Testing::ScopedLocale scoped("C.UTF-8");
        MessageRecorder recorder;
        PutEntireField(recorder, "subject", Utf8(cafe));
        PutEntireField(recorder, Utf8("subject"), Utf8(cafe));
        EXPECT_EQ(recorder.Fields(),
                  (std::vector<std::string>{"subject=" + cafe, "subject=" + cafe}));
    }
    {
        // The C locale has no form of the accented letter: the conversion fails before the field
        // starts, while UTF-8 names carry the UTF-8 value unchanged.
        Testing::ScopedLocale scoped("C");
        MessageRecorder recorder;
        EXPECT_THROW(PutEntireField(recorder, "subject", Utf8(cafe)),
                     UnixPlatform::WideToMultiByteConvertError);
        EXPECT_TRUE(recorder.events.empty());
        PutEntireField(recorder, "subject", Utf8("plain"));
        PutEntireField(recorder, Utf8("subject"), Utf8(cafe));
        EXPECT_EQ(recorder.Fields(),
                  (std::vector<std::string>{"subject=plain", "subject=" + cafe}));
    }
}
