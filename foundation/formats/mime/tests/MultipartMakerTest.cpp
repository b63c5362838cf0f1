// Multipart bodies taken apart by their delimiter lines: the events of the boundary maker with
// their ranges, and the parts the multipart maker makes of them, the same whether the body comes
// whole or byte by byte.
#include "foundation/formats/mime/MultipartMaker.h"
#include "foundation/formats/mime/tests/MimeFeeding.h"
#include "foundation/text/streams/tests/Recorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ranges are half open: "8,15" covers the bytes 8 to 14.
std::string RangeText(Range<std::uint64_t> range) {
    return std::to_string(range.first) + "," + std::to_string(range.second);
}

// Every delimiter event, with content joined into "T:" texts and "|" for each line break.
class BoundaryRecorder : public MultipartBoundaryReceiver {
public:
    void Start(std::uint64_t position) override { Add("Start(" + std::to_string(position) + ")"); }
    void Receive(ConstData text) override {
        // Text joins the last event only if that is a text as well; behind a delimiter a new "T:"
        // begins. The events are thus the same however the text was cut.
        if (events.empty() || !events.back().starts_with("T:")) events.push_back("T:");
        events.back() += MakeString(text);
    }
    void ReceiveLineBreak(Range<std::uint64_t>) override {
        // A line break may come with no text before it, as with an empty line right behind a
        // delimiter, so it too must be able to open a text.
        if (events.empty() || !events.back().starts_with("T:")) events.push_back("T:");
        events.back() += "|";
    }
    void ReceiveBoundary(Range<std::uint64_t> range) override {
        Add("B(" + RangeText(range) + ")");
    }
    void ReceiveFinalBoundary(Range<std::uint64_t> range) override {
        Add("F(" + RangeText(range) + ")");
    }
    void ReceiveEnd(std::uint64_t position) override {
        Add("End(" + std::to_string(position) + ")");
    }

    void Add(std::string event) { events.push_back(std::move(event)); }
    Events events;
};

// Each part as "Part(start)", its text with "|" for line breaks, "End(end)"; then "EndPart(p)".
class MultipartPartRecorder : public MultipartReceiver {
public:
    void Start(std::uint64_t position) override {
        events.push_back("Start(" + std::to_string(position) + ")");
    }
    // One line receiver serves all parts in turn. That suffices because a part is ended before the
    // next one starts.
    LineReceiver& StartPart(std::uint64_t position) override {
        events.push_back("Part(" + std::to_string(position) + ")");
        return part_;
    }
    void EndPart(std::uint64_t position) override {
        events.push_back("EndPart(" + std::to_string(position) + ")");
    }
    void ReceiveEnd(std::uint64_t position) override {
        events.push_back("End(" + std::to_string(position) + ")");
    }

    Events events;

private:
    // Start adds an event, and text, breaks and end are appended to it, so a whole part reads as
    // one entry: "S(15)AE(16)" is a part from 15 to 16 that holds "A".
    class Part : public LineReceiver {
    public:
        explicit Part(Events& events) : events_(events) {}
        void Start(std::uint64_t position) override {
            events_.push_back("S(" + std::to_string(position) + ")");
        }
        void Receive(ConstData text) override { events_.back() += MakeString(text); }
        void ReceiveLineBreak(Range<std::uint64_t>) override { events_.back() += "|"; }
        void ReceiveEnd(std::uint64_t position) override {
            events_.back() += "E(" + std::to_string(position) + ")";
        }
        using LineReceiver::Receive;

    private:
        Events& events_;
    };
    Part part_{events};
};

Events Parts(const std::string& body, std::size_t pieceSize = 0) {
    MultipartPartRecorder recorder;
    MultipartMaker maker;
    // The boundary is given without its leading dashes: "B" matches lines that begin with "--B".
    MimeTesting::FeedLines(maker("B", recorder), body, pieceSize);
    return recorder.events;
}

// A delimiter owns the line break before it as well as its own. In the first body "preamble" fills
// 0 to 7, the break before the delimiter is 8 and 9, "--B" is 10 to 12 and its break 13 and 14,
// hence B(8,15). Of two breaks in a row only the second is owned, so the other stays content:
// "T:A|".
TEST(MultipartBoundaryMaker, ReportsDelimitersWithTheLineBreaksTheyOwn) {
    struct Case {
        std::string body;
        Events events;
    };
    // The third body shows where a delimiter must stand: a leading blank makes " --B" plain text,
    // while text behind the boundary ("--Bx", "--B-- tail") is allowed. There the break at 9
    // already belongs to the first delimiter, so the final one starts at 10. In the fourth body
    // "--" and "-B" stand on two lines and must not be joined into a delimiter.
    const std::vector<Case> cases = {
        {"preamble\r\n--B\r\nA\r\n--B--\r\nepilogue\r\n",
         {"Start(0)", "T:preamble", "B(8,15)", "T:A", "F(16,25)", "T:epilogue|", "End(35)"}},
        {"--B\nA\n\n--B--", {"Start(0)", "B(0,4)", "T:A|", "F(6,12)", "End(12)"}},
        {" --B\n--Bx\n--B-- tail\n", {"Start(0)", "T: --B", "B(4,10)", "F(10,21)", "End(21)"}},
        {"--\n-B\n", {"Start(0)", "T:--|-B|", "End(6)"}},
        {"no delimiter", {"Start(0)", "T:no delimiter", "End(12)"}},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
            BoundaryRecorder recorder;
            MultipartBoundaryMaker maker;
            MimeTesting::FeedLines(maker("B", recorder), c.body, piece);
            EXPECT_EQ(recorder.events, c.events) << c.body << " in pieces of " << piece;
        }
    }
}

// The preamble and the epilogue leave no events, but they count in the positions: the part starts
// at 15, and the end of the body is 35.
TEST(MultipartMaker, OnePartFromBehindTheFirstDelimiterToTheBreakBeforeTheFinalOne) {
    const std::string body = "preamble\r\n--B\r\nA\r\n--B--\r\nepilogue\r\n";
    const Events expected = {"Start(0)", "Part(15)", "S(15)AE(16)", "EndPart(16)", "End(35)"};
    EXPECT_EQ(Parts(body), expected);
    EXPECT_EQ(Parts(body, 1), expected);
}

TEST(MultipartMaker, PartsOfEveryShape) {
    struct Case {
        std::string body;
        Events events;
    };
    // A body without its own delimiter has no parts, and "--C" is not one for "B". An unclosed
    // part runs to the end of the body and keeps its last line break ("unclosed|"). A delimiter as
    // the very last line opens an empty part, S(9)E(9). Behind the final delimiter everything is
    // ignored, even another "--B".
    const std::vector<Case> cases = {
        {"no delimiter\r\n--C\r\n", {"Start(0)", "End(19)"}},
        {"--B\nA\n\n--B\nB\n--B--\n",
         {"Start(0)", "Part(4)", "S(4)A|E(6)", "EndPart(6)", "Part(11)", "S(11)BE(12)",
          "EndPart(12)", "End(19)"}},
        {"--B\nunclosed\n",
         {"Start(0)", "Part(4)", "S(4)unclosed|E(13)", "EndPart(13)", "End(13)"}},
        {"--B\nA\n--B",
         {"Start(0)", "Part(4)", "S(4)AE(5)", "EndPart(5)", "Part(9)", "S(9)E(9)", "EndPart(9)",
          "End(9)"}},
        {"--B--\n--B\nafter\n", {"Start(0)", "End(16)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parts(c.body), c.events) << c.body;
        EXPECT_EQ(Parts(c.body, 1), c.events) << c.body << " byte by byte";
    }
}

} // namespace
