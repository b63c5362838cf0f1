// The relevance string value: normalised construction, views in characters, and copies that
// share the body but recompute their view.
#include "relevance/engine/registry/InspectorString.h"

#include "foundation/text/transcoding/InvalidTextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Str(const inspector_string& s) {
    return MakeString(s.Bytes());
}

TEST(InspectorString, TextIsStoredInNormalFormC) {
    const inspector_string composed = AsInspectorString(ConstData("e\xCC\x81"));
    EXPECT_EQ(Str(composed), "\xC3\xA9");
    EXPECT_EQ(composed.Last(), 1u);
    AutoUString<UTF8> text = MakeUString(U8("caf"
                                            "e\xCC\x81"));
    EXPECT_EQ(Str(AsInspectorString(text)), "caf\xC3\xA9");
    EXPECT_EQ(text.SizeInUnits(), 6u); // the argument is left alone
    const ConstDataRope<3> rope =
        ConstDataRope<1>(ConstData("ab")) + ConstData() + ConstData("e\xCC\x81");
    EXPECT_EQ(Str(AsInspectorString(rope)), "ab\xC3\xA9");
    EXPECT_EQ(Str(inspector_string()), "");
    EXPECT_THROW(AsInspectorString(ConstData("\xC3")), InvalidTextEncoding);
}

TEST(InspectorString, ViewsAreCountedInCharactersAndSurviveCopies) {
    // Longer than the inline body, so that copies share the heap text.
    const std::string long_text = "\xC3\xA9" + std::string(80, 'x') + "yz";
    const SharedUString<UTF8> body(EncodingCast<UStringRef<UTF8>>(long_text));
    const inspector_string view(body, 1, 3);
    EXPECT_EQ(Str(view), "xx");
    inspector_string copy = view;
    EXPECT_EQ(Str(copy), "xx");
    EXPECT_EQ(copy.begin(), view.begin());
    const inspector_string tail(body, 81, 1000);
    EXPECT_EQ(Str(tail), "yz");
    copy = tail;
    EXPECT_EQ(Str(copy), "yz");
    EXPECT_EQ(Str(view.GetInspectorString()), "xx");

    // A short body is copied, not shared: the copy's view points into its own bytes.
    const SharedUString<UTF8> shortBody(U8("a\xC3\xA9z"));
    const inspector_string middle(shortBody, 1, 2);
    const inspector_string moved = middle;
    EXPECT_EQ(Str(moved), "\xC3\xA9");
    EXPECT_GE(moved.begin(), moved.Body().begin());
    EXPECT_LE(moved.End(), moved.Body().end());
}

} // namespace

namespace {

TEST(UTF8ToInspectorString, CopiesTheBytesAsTheyAreAndCountsCharacters) {
    // Longer than the inline body, so that sharing the caller's storage would show.
    std::string text = "e\xCC\x81" + std::string(70, 'a') + "\xE2\x82\xAC";
    const inspector_string value = UTF8ToInspectorString(EncodingCast<UStringRef<UTF8>>(text));
    const std::string original = text;
    EXPECT_EQ(Str(value), original); // not normalised
    EXPECT_EQ(value.Last(), 73u);    // characters, not the 75 bytes
    EXPECT_NE(static_cast<const void*>(value.begin()), static_cast<const void*>(text.data()));
    text.assign(text.size(), 'z');
    EXPECT_EQ(Str(value), original);

    EXPECT_EQ(Str(UTF8ToInspectorString(UStringRef<UTF8>())), "");
    EXPECT_EQ(UTF8ToInspectorString(UStringRef<UTF8>()).Last(), 0u);
    // malformed text is taken as it is
    EXPECT_EQ(Str(UTF8ToInspectorString(U8("\xC3"))), "\xC3");
}

} // namespace
