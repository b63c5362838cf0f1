// Nested MIME parts walked by MessagePartMaker: the order of the receiver's calls for a mixed
// message holding an alternative one, the default types of parts without Content-Type, the same
// calls whether the document comes whole or byte by byte, and the limit on nesting.
#include "foundation/formats/mime/MessagePartMaker.h"
#include "foundation/formats/mime/tests/MimeFeeding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Four digits at least, so text/plain reads "0000" and multipart/mixed "5000". The buffer has room
// for the eight digits and the terminator of a 32-bit value.
std::string TypeHex(MIMEType type) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(type.Value()));
    return text;
}

// Records every call; opens every multipart body, and reads leaf bodies into "L:" texts.
class NestedPartRecorder : public MessagePartReceiver {
public:
    void Start(std::uint64_t) override { events.push_back("Start"); }
    // The field's value is dropped here, yet the right type arrives in RecurseStartBody: the maker
    // reads Content-Type for itself, whatever receiver is returned. Names arrive in lower case, as
    // the expected "Field:content-type" shows.
    DataReceiver& StartField(std::uint64_t, ConstData name) override {
        events.push_back("Field:" + MakeString(name));
        return DataReceiver::Ignore();
    }
    void EndField(std::uint64_t) override {}
    LineReceiver& StartBody(std::uint64_t) override {
        events.push_back("StartBody");
        return body_;
    }
    void ReceiveEnd(std::uint64_t) override { events.push_back("ReceiveEnd"); }
    // The answer decides how the body is delivered. After false the maker calls StartBody, and the
    // part closes with ReceiveEnd. After true the parts inside come as nested Start calls on this
    // same receiver, and RecurseEnd closes the multipart in place of ReceiveEnd. Leaf types go to
    // a list of their own, so the event lists stay free of them.
    bool RecurseStartBody(std::uint64_t, MIMEType& type) override {
        if (type.Major() != MIMEMajorType::multipart) {
            leafTypes.push_back(TypeHex(type));
            return false;
        }
        events.push_back("RecurseStartBody(" + TypeHex(type) + ")");
        return true;
    }
    void RecurseEnd(std::uint64_t, MIMEType& type) override {
        events.push_back("RecurseEnd(" + TypeHex(type) + ")");
    }
    MessageSplitterFactory& SplitterFactory(MIMEType&) override { return factory_; }

    Events events;
    std::vector<std::string> leafTypes;

private:
    // Start opens a new "L:" text and the later calls append to the last event. This works only as
    // long as the recorder adds no event of its own while a body is being read. Pieces are joined,
    // so a body fed byte by byte records the same text as a whole one.
    class Body : public LineReceiver {
    public:
        explicit Body(Events& events) : events_(events) {}
        void Start(std::uint64_t) override { events_.push_back("L:"); }
        void Receive(ConstData text) override { events_.back() += MakeString(text); }
        void ReceiveLineBreak(Range<std::uint64_t>) override { events_.back() += "|"; }
        void ReceiveEnd(std::uint64_t) override {}
        using LineReceiver::Receive;

    private:
        Events& events_;
    };
    // Refers to `events`, which is declared before it and therefore is constructed earlier and
    // destroyed later.
    Body body_{events};
    DigestSplitterFactory factory_;
};

// The first part of the inner message starts with an empty line: it has no fields, so no "Field:"
// event is expected for it. The line break ahead of each delimiter belongs to the delimiter, which
// is why the bodies are recorded as "L:text" and "L:one" without a "|".
const std::string mixed = "Content-Type: multipart/mixed; boundary=m\r\n"
                          "\r\n"
                          "--m\r\n"
                          "Content-Type: text/plain\r\n"
                          "\r\n"
                          "text\r\n"
                          "--m\r\n"
                          "Content-Type: multipart/alternative; boundary=a\r\n"
                          "\r\n"
                          "--a\r\n"
                          "\r\n"
                          "one\r\n"
                          "--a\r\n"
                          "Subject: two\r\n"
                          "\r\n"
                          "two\r\n"
                          "--a--\r\n"
                          "--m--\r\n";

TEST(MessagePartMaker, AMixedMessageWithANestedAlternativeOne) {
    const Events expected = {"Start",
                             "Field:content-type",
                             "RecurseStartBody(5000)",
                             "Start",
                             "Field:content-type",
                             "StartBody",
                             "L:text",
                             "ReceiveEnd",
                             "Start",
                             "Field:content-type",
                             "RecurseStartBody(5001)",
                             "Start",
                             "StartBody",
                             "L:one",
                             "ReceiveEnd",
                             "Start",
                             "Field:subject",
                             "StartBody",
                             "L:two",
                             "ReceiveEnd",
                             "RecurseEnd(5001)",
                             "RecurseEnd(5000)"};
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
        NestedPartRecorder recorder;
        MessagePartMaker maker(recorder);
        MimeTesting::FeedMessage(maker, mixed, piece);
        EXPECT_EQ(recorder.events, expected) << "pieces of " << piece;
        // Every level opened on the way down has been closed again by the end of the message.
        EXPECT_EQ(maker.Depth(), 0u);
    }
}

// In a digest a part without Content-Type is message/rfc822 (6000), in other multiparts text/plain
// (0000). A type the part states itself wins in both: text/html (0003).
TEST(MessagePartMaker, APartWithoutContentTypeHasTheTypeItsParentGivesIt) {
    const std::string digest = "Content-Type: multipart/digest; boundary=d\r\n\r\n"
                               "--d\r\n\r\nplain part\r\n"
                               "--d\r\nContent-Type: text/html\r\n\r\n<p>\r\n--d--\r\n";
    NestedPartRecorder inDigest;
    MessagePartMaker digestMaker(inDigest);
    MimeTesting::FeedMessage(digestMaker, digest);
    EXPECT_EQ(inDigest.leafTypes, (std::vector<std::string>{"6000", "0003"}));

    std::string mixedCopy = digest;
    // Only the parent's type changes. The first "digest" in the text is the one in the outer
    // Content-Type, and the boundary and parts stay the same, so the different default can come
    // from nothing else.
    mixedCopy.replace(mixedCopy.find("digest"), 6, "mixed");
    NestedPartRecorder inMixed;
    MessagePartMaker mixedMaker(inMixed);
    MimeTesting::FeedMessage(mixedMaker, mixedCopy);
    EXPECT_EQ(inMixed.leafTypes, (std::vector<std::string>{"0000", "0003"}));

    // The outermost message without Content-Type is text/plain.
    NestedPartRecorder outer;
    MessagePartMaker outerMaker(outer);
    MimeTesting::FeedMessage(outerMaker, "Subject: s\r\n\r\nbody\r\n");
    EXPECT_EQ(outer.leafTypes, (std::vector<std::string>{"0000"}));
}

// Multiparts nested `depth` deep, each the only part of the one around it, around a leaf part.
std::string Nested(std::size_t depth) {
    std::string head, tail;
    // Counts down from depth - 1 to 0; testing before the decrement keeps the unsigned counter
    // from wrapping. The outermost boundary thus has the highest number and the innermost is b0.
    // Nested(2) opens b1, then b0.
    for (std::size_t level = depth; level-- > 0;) {
        const std::string boundary = "b" + std::to_string(level);
        head += "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary +
                "\r\n";
    }
    // Closes in the opposite order, the innermost b0 first.
    for (std::size_t level = 0; level < depth; ++level)
        tail += "\r\n--b" + std::to_string(level) + "--";
    // The line break ahead of "leaf" is the empty line that ends the leaf's header, which holds no
    // fields.
    return head + "\r\nleaf" + tail + "\r\n";
}

// The limit counts messages open at once, the leaf included. Nested(63) has 63 multiparts and one
// leaf, 64 in all, and passes; Nested(64) makes 65 and is refused.
TEST(MessagePartMaker, NestingIsRefusedBeyondSixtyFourMessages) {
    // The outermost message and 63 parts below it: 64 open at once.
    NestedPartRecorder deepest;
    MessagePartMaker maker(deepest);
    EXPECT_NO_THROW(MimeTesting::FeedMessage(maker, Nested(63)));
    // The outermost multipart is closed last, so the whole document was read.
    EXPECT_EQ(deepest.events.back(), "RecurseEnd(5000)");

    for (const std::size_t depth : {std::size_t{64}, std::size_t{10000}}) {
        NestedPartRecorder recorder;
        MessagePartMaker tooDeep(recorder);
        EXPECT_THROW(MimeTesting::FeedMessage(tooDeep, Nested(depth)), InvalidMIMEData) << depth;
        // After a reset the maker reads the next document afresh.
        tooDeep.Reset();
        // Resetting the maker doesn't touch the recorder, which still holds the calls made before
        // the exception.
        recorder.events.clear();
        MimeTesting::FeedMessage(tooDeep, "Subject: s\r\n\r\nbody\r\n");
        // With no delimiter behind it, the last line break is part of the body: "L:body|", where a
        // part inside a multipart would give "L:body".
        EXPECT_EQ(recorder.events,
                  (Events{"Start", "Field:subject", "StartBody", "L:body|", "ReceiveEnd"}));
    }
}

} // namespace
