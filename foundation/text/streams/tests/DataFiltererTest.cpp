// Running streams through filters: output in pieces of at most 1024 bytes, one per filter call,
// held-back output flushed at the end, failures passed through.
#include "foundation/text/streams/DataFilterer.h"

#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/streams/tests/Recorders.h"

#include <gtest/gtest.h>

namespace {

// Writes every input byte `copies` times (consuming a byte only when all its copies fit) and
// emits `trailer` when flushed, as much of it per Flush call as fits.
class ExpandingFilter : public DataFilter {
public:
    explicit ExpandingFilter(std::size_t copies, std::string trailer = "")
        : copies_(copies), trailer_(std::move(trailer)) {}

    void operator()(ConstBuffer& in, Buffer& out) override {
        ++calls;
        while (!in.IsEmpty() && out.RoomSize() >= copies_) {
            const std::uint8_t byte = in.Get();
            for (std::size_t i = 0; i < copies_; ++i)
                out.Put(byte);
        }
    }
    bool Flushed() const override { return sent_ == trailer_.size(); }
    void Flush(Buffer& out) override {
        const ConstData rest(std::string_view(trailer_).substr(sent_));
        const std::uint32_t room = out.RoomSize();
        out << rest;
        sent_ += std::min(room, rest.Size());
    }
    using DataFilter::operator();

    int calls = 0;

private:
    std::size_t copies_;
    std::string trailer_;
    std::size_t sent_ = 0;
};

// Claims pending output forever and never writes it.
class NeverFlushedFilter : public DataFilter {
public:
    bool Flushed() const override { return false; }
    void Flush(Buffer&) override {}
};

} // namespace

TEST(DataFilterer, EmptyInputCallsNeitherFilterNorTargetButFlushes) {
    RecordingDataReceiver target;
    ExpandingFilter filter(1, "tail");
    StartReceiveAndEnd(target, ConstData(), filter);
    EXPECT_EQ(filter.calls, 0);
    EXPECT_EQ(target.events, (Events{"Start", "R:tail", "End"}));
}

TEST(DataFilterer, FlushedFilterIsNotFlushed) {
    RecordingDataReceiver target;
    StartReceiveAndEnd(target, ConstData(), DataFilter::copy);
    EXPECT_EQ(target.events, (Events{"Start", "End"}));
}

// 3 bytes that become 1000 bytes each do not fit one 1024-byte window: one call per byte.
TEST(DataFilterer, LargeOutputArrivesInPiecesOfAtMost1024) {
    RecordingDataReceiver target;
    ExpandingFilter filter(1000);
    StartReceiveAndEnd(target, ConstData("xyz"), filter);
    EXPECT_EQ(target.PieceSizes(), (std::vector<std::size_t>{1000, 1000, 1000}));
    EXPECT_EQ(target.Joined(),
              std::string(1000, 'x') + std::string(1000, 'y') + std::string(1000, 'z'));
}

TEST(DataFilterer, HeldBackOutputIsFlushedInPieces) {
    RecordingDataReceiver target;
    ExpandingFilter filter(1, std::string(2500, '#'));
    StartReceiveAndEnd(target, ConstData("ab"), filter);
    EXPECT_EQ(target.PieceSizes(), (std::vector<std::size_t>{2, 1024, 1024, 452}));
    EXPECT_EQ(target.events.back(), "End");
    EXPECT_EQ(target.Joined(), "ab" + std::string(2500, '#'));
}

TEST(DataFilterer, RopePiecesAreFilteredInOrderEmptyOnesSkipped) {
    RecordingDataReceiver target;
    ExpandingFilter filter(2);
    StartReceiveAndEnd(target, ConstDataRope<1>(ConstData("ab")) + ConstData() + ConstData("c"),
                       filter);
    EXPECT_EQ(target.events, (Events{"Start", "R:aabb", "R:cc", "End"}));
    EXPECT_EQ(filter.calls, 2);
}

// A filter that cannot make progress would otherwise loop for ever.
TEST(DataFilterer, StalledFilterThrows) {
    RecordingDataReceiver target;
    ExpandingFilter tooWide(2000);
    EXPECT_THROW(StartReceiveAndEnd(target, ConstData("a"), tooWide), DataFilterStalled);
    NeverFlushedFilter neverFlushed;
    EXPECT_THROW(StartReceiveAndEnd(target, ConstData("a"), neverFlushed), DataFilterStalled);
}

TEST(DataFilterer, TargetFailurePassesThroughWithoutEnd) {
    class Failing : public RecordingDataReceiver {
    public:
        void Receive(ConstData bytes) override {
            RecordingDataReceiver::Receive(bytes);
            if (bytes.Size() > 0) throw DataOverflow();
        }
    } target;
    EXPECT_THROW(StartReceiveAndEnd(target, ConstData("abc"), DataFilter::copy), DataOverflow);
    EXPECT_EQ(target.events, (Events{"Start", "R:abc"}));
}

TEST(DataFilterer, UnboundFiltererThrows) {
    DataFilterer filterer;
    EXPECT_THROW(filterer.Start(), StreamTargetNotSet);
    EXPECT_THROW(filterer.Receive(ConstData("x")), StreamTargetNotSet);
    EXPECT_THROW(filterer.ReceiveEnd(), StreamTargetNotSet);
}

TEST(ApplyFilter, PassThroughReturnsTheInput) {
    std::string bytes(3000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    EXPECT_EQ(ApplyFilter(ConstData(bytes), DataFilter::copy), bytes);
    EXPECT_EQ(ApplyFilter(ConstData(), DataFilter::copy), "");
}

TEST(ApplyFilter, TextFormCollectsTheOutputAsText) {
    ExpandingFilter doubling(2, "!");
    AutoUString<UTF8> text = ApplyFilter(U8("ab\xC3\xA9"), doubling);
    EXPECT_EQ(EncodingCast<std::string>(text.Ref()), "aabb\xC3\xC3\xA9\xA9!");
    EXPECT_EQ(ApplyFilter(UStringRef<UTF8>(), DataFilter::copy).SizeInUnits(), 0u);
}
