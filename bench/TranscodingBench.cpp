// UTF-8 -> UTF-16 -> UTF-8 round trips of a 64 MiB mixed-script text: our transcoders beside
// ICU's one-shot converter (ucnv_convert) and ICU's direct UTF-8 string functions. Throughput is
// counted in bytes of the UTF-8 text per round trip. The "Fresh" runs allocate their results on
// every round trip, as Transcode does, and so also pay for the kernel's first touch of the new
// pages; the "Warm" runs convert into buffers allocated and touched once beforehand.
#include "foundation/text/transcoding/GenericTranscoder.h"
#include "foundation/text/transcoding/Transcoder.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// At 67,108,864 bytes the text and twice its size, 134,217,728, both fit the std::int32_t lengths
// that ICU's functions take; a limit of 1 GiB or more would overflow the doubled capacity passed
// to ucnv_convert.
constexpr std::size_t textSize = std::size_t{64} << 20;

// Latin, accented Latin, Greek, Cyrillic, Han, kana, Hangul and emoji: one-, two-, three- and
// four-byte codes in the proportions of ordinary multilingual text.
const std::string& MixedScriptText() {
    // Built once, on the first call, and shared by reference afterwards. Each benchmark asks for
    // it before its timed work begins, so building the text is not part of a measurement.
    static const std::string text = [] {
        const std::string paragraph =
            "The quick brown fox jumps over the lazy dog. "
            "Voix ambigu\xC3\xAB d'un c\xC5\x93ur qui au z\xC3\xA9phyr pr\xC3\xA9"
            "f\xC3\xA8re les "
            "jattes de kiwis. "
            "\xCE\x9E\xCE\xB5\xCF\x83\xCE\xBA\xCE\xB5\xCF\x80\xCE\xAC\xCE\xB6\xCF\x89 "
            "\xCF\x84\xCE\xB7"
            "\xCE\xBD \xCF\x88\xCF\x85\xCF\x87\xCE\xBF\xCF\x86\xCE\xB8\xCF\x8C\xCF\x81\xCE\xB1. "
            "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91. "
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA8"
            "\xE4\xB8\xAD\xE6\x96\x87\xE3\x80\x82 "
            "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
            "\xF0\x9F\x98\x80\xF0\x9F\x9A\x80\xF0\x9D\x84\x9E\n";
        std::string all;
        all.reserve(textSize + paragraph.size());
        // Only whole paragraphs are added, so the text never ends inside a multi-byte code, which
        // the converters would report or replace. Its size is therefore usually a little below
        // textSize: a paragraph of 300 bytes would fit 223,696 times and give 67,108,800 bytes.
        // The reserve above covers the full limit, so the appends never reallocate.
        while (all.size() + paragraph.size() <= textSize)
            all += paragraph;
        return all;
    }();
    return text;
}

// Gives Transcode the same string whose data() the ICU benchmarks pass directly, so both sides
// convert identical bytes.
UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

void CountBytes(benchmark::State& state) {
    // The text counts once per round trip although it is converted twice. This must run after the
    // benchmark's loop, because iterations() counts the round trips done so far and is 0 before
    // the loop starts.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(MixedScriptText().size()));
}

void BM_FreshTranscodeRoundTrip(benchmark::State& state) {
    const std::string& text = MixedScriptText();
    for (auto _ : state) {
        // Both results live inside the loop body, so their allocation and release fall into the
        // measured time of every round trip.
        AutoUString<UTF16> units = Transcode<UTF16, UTF8>(View(text));
        AutoUString<UTF8> back = Transcode<UTF8, UTF16>(units);
        benchmark::DoNotOptimize(back.begin());
        // Comparing lengths costs next to nothing beside the conversion, where comparing 64 MiB of
        // contents would show in the timing.
        if (back.SizeInUnits() != text.size()) state.SkipWithError("round trip changed the text");
    }
    CountBytes(state);
}
BENCHMARK(BM_FreshTranscodeRoundTrip)->Unit(benchmark::kMillisecond);

void BM_FreshICUConvertRoundTrip(benchmark::State& state) {
    const std::string& text = MixedScriptText();
    const auto length = static_cast<std::int32_t>(text.size());
    for (auto _ : state) {
        UErrorCode error = U_ZERO_ERROR;
        // Two bytes of UTF-16 for each byte of UTF-8 is the worst case, reached by ASCII: a
        // one-byte code becomes 2 bytes, two- and three-byte codes also 2, and a four-byte code 4.
        // new char[] leaves the memory unwritten, so the conversion itself is the first to touch
        // it.
        std::unique_ptr<char[]> utf16(new char[2 * text.size()]);
        // Naming the byte order matters: ICU's plain "UTF-16" converter would put a byte order
        // mark in front of the text. The result is a length in bytes, not in units, and is passed
        // on as the source length of the way back.
        const std::int32_t utf16Bytes =
            ucnv_convert("UTF-16LE", "UTF-8", utf16.get(), 2 * length, text.data(), length, &error);
        std::unique_ptr<char[]> back(new char[text.size()]);
        const std::int32_t backBytes =
            ucnv_convert("UTF-8", "UTF-16LE", back.get(), length, utf16.get(), utf16Bytes, &error);
        benchmark::DoNotOptimize(back.get());
        // One check covers both calls, since an ICU function given a failed error code returns
        // without working. The way back fills its buffer exactly and leaves no room for a
        // terminating NUL; ICU reports that as a warning, which U_FAILURE does not count as a
        // failure.
        if (U_FAILURE(error) || backBytes != length) state.SkipWithError(u_errorName(error));
    }
    CountBytes(state);
}
BENCHMARK(BM_FreshICUConvertRoundTrip)->Unit(benchmark::kMillisecond);

void BM_FreshICUStringRoundTrip(benchmark::State& state) {
    const std::string& text = MixedScriptText();
    const auto length = static_cast<std::int32_t>(text.size());
    for (auto _ : state) {
        UErrorCode error = U_ZERO_ERROR;
        // One UTF-16 unit per UTF-8 byte is always enough: codes of one to three bytes become one
        // unit, and a four-byte emoji becomes a surrogate pair, two units. The capacity passed to
        // ICU is therefore the text's own length.
        std::unique_ptr<UChar[]> utf16(new UChar[text.size()]);
        std::int32_t units = 0;
        u_strFromUTF8(utf16.get(), length, &units, text.data(), length, &error);
        std::unique_ptr<char[]> back(new char[text.size()]);
        std::int32_t backBytes = 0;
        u_strToUTF8(back.get(), length, &backBytes, utf16.get(), units, &error);
        benchmark::DoNotOptimize(back.get());
        if (U_FAILURE(error) || backBytes != length) state.SkipWithError(u_errorName(error));
    }
    CountBytes(state);
}
BENCHMARK(BM_FreshICUStringRoundTrip)->Unit(benchmark::kMillisecond);

// A text receiver that copies what it receives into a buffer allocated once.
template <class E>
class BufferReceiver : public UTextReceiver<E> {
public:
    using Unit = typename E::Unit;

    // The capacity is in units, while memset counts bytes, hence the factor sizeof(Unit). Writing
    // the whole buffer here brings its pages into memory before the timed loop.
    explicit BufferReceiver(std::size_t capacity) : units_(new Unit[capacity]) {
        std::memset(units_.get(), 0, capacity * sizeof(Unit));
    }
    // Only the count goes back to zero; the storage stays, so each conversion overwrites the pages
    // of the one before.
    void Start(const E&) override { count_ = 0; }
    void Receive(ConstArrayOf<Unit> units) override {
        // Appends, because a conversion may deliver its result in several pieces. All the pieces
        // after one Start must fit the capacity given to the constructor; the text's size in bytes
        // is enough for its UTF-16 units and for the UTF-8 that comes back.
        std::memcpy(units_.get() + count_, units.begin(), units.Count() * sizeof(Unit));
        count_ += units.Count();
    }
    // Covers the units received since the last Start, not the whole capacity.
    ConstArrayOf<Unit> Units() const {
        return ConstArrayOf<Unit>(units_.get(), units_.get() + count_);
    }

private:
    std::unique_ptr<Unit[]> units_;
    std::size_t count_ = 0;
};

void BM_WarmTranscodeRoundTrip(benchmark::State& state) {
    const std::string& text = MixedScriptText();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    BufferReceiver<UTF16> utf16(text.size());
    BufferReceiver<UTF8> back(text.size());
    // The receivers are declared before the transcoders built on them, so they are destroyed after
    // them.
    GenericTranscoder<UTF16, UTF8> decoder(utf16);
    GenericTranscoder<UTF8, UTF16> encoder(back);
    for (auto _ : state) {
        // The decoder goes through Start, Receive and ReceiveEnd before the encoder is fed,
        // because utf16.Units() spans only what has arrived when it is called; taken earlier, it
        // would miss part of the text.
        decoder.Start(UTF8{});
        decoder.Receive(ConstArrayOf<std::uint8_t>(bytes, bytes + text.size()));
        decoder.ReceiveEnd();
        encoder.Start(UTF16{});
        encoder.Receive(utf16.Units());
        encoder.ReceiveEnd();
        benchmark::DoNotOptimize(back.Units().begin());
        if (back.Units().Count() != text.size()) state.SkipWithError("round trip changed the text");
    }
    CountBytes(state);
}
BENCHMARK(BM_WarmTranscodeRoundTrip)->Unit(benchmark::kMillisecond);

void BM_WarmICUConvertRoundTrip(benchmark::State& state) {
    const std::string& text = MixedScriptText();
    const auto length = static_cast<std::int32_t>(text.size());
    std::unique_ptr<char[]> utf16(new char[2 * text.size()]);
    std::unique_ptr<char[]> back(new char[text.size()]);
    std::memset(utf16.get(), 0, 2 * text.size());
    std::memset(back.get(), 0, text.size());
    for (auto _ : state) {
        // The code is reset for each round trip: a failure left in it would turn all later ICU
        // calls into no-ops.
        UErrorCode error = U_ZERO_ERROR;
        const std::int32_t utf16Bytes =
            ucnv_convert("UTF-16LE", "UTF-8", utf16.get(), 2 * length, text.data(), length, &error);
        const std::int32_t backBytes =
            ucnv_convert("UTF-8", "UTF-16LE", back.get(), length, utf16.get(), utf16Bytes, &error);
        benchmark::DoNotOptimize(back.get());
        if (U_FAILURE(error) || backBytes != length) state.SkipWithError(u_errorName(error));
    }
    CountBytes(state);
}
BENCHMARK(BM_WarmICUConvertRoundTrip)->Unit(benchmark::kMillisecond);

void BM_WarmICUStringRoundTrip(benchmark::State& state) {
    const std::string& text = MixedScriptText();
    const auto length = static_cast<std::int32_t>(text.size());
    std::unique_ptr<UChar[]> utf16(new UChar[text.size()]);
    std::unique_ptr<char[]> back(new char[text.size()]);
    // The size is given in bytes, two per UChar, so the whole buffer is touched, including the
    // tail that multi-byte codes leave unused.
    std::memset(utf16.get(), 0, text.size() * sizeof(UChar));
    std::memset(back.get(), 0, text.size());
    for (auto _ : state) {
        UErrorCode error = U_ZERO_ERROR;
        std::int32_t units = 0;
        u_strFromUTF8(utf16.get(), length, &units, text.data(), length, &error);
        std::int32_t backBytes = 0;
        u_strToUTF8(back.get(), length, &backBytes, utf16.get(), units, &error);
        benchmark::DoNotOptimize(back.get());
        if (U_FAILURE(error) || backBytes != length) state.SkipWithError(u_errorName(error));
    }
    CountBytes(state);
}
BENCHMARK(BM_WarmICUStringRoundTrip)->Unit(benchmark::kMillisecond);

// Our fresh round trip and ICU's string functions, each allocating its results, the same
// number of times in one run; "ratio" is the speed of ours over ICU's (1 is as fast, above 1
// faster).
void BM_FreshTranscodeBesideICUStrings(benchmark::State& state) {
    const std::string& text = MixedScriptText();
    const auto length = static_cast<std::int32_t>(text.size());
    const double ours = benchtools::TimeOurs(state, [&] {
        AutoUString<UTF16> units = Transcode<UTF16, UTF8>(View(text));
        AutoUString<UTF8> back = Transcode<UTF8, UTF16>(units);
        return back.SizeInUnits();
    });
    const auto start = std::chrono::steady_clock::now();
    // A benchmark state can drive only one timed loop, so ICU's round trips run in a plain loop of
    // the same count, timed by the steady clock.
    for (std::int64_t i = 0; i < state.iterations(); ++i) {
        UErrorCode error = U_ZERO_ERROR;
        std::unique_ptr<UChar[]> utf16(new UChar[text.size()]);
        std::int32_t units = 0;
        u_strFromUTF8(utf16.get(), length, &units, text.data(), length, &error);
        std::unique_ptr<char[]> back(new char[text.size()]);
        std::int32_t backBytes = 0;
        u_strToUTF8(back.get(), length, &backBytes, utf16.get(), units, &error);
        benchmark::DoNotOptimize(back.get());
        if (U_FAILURE(error) || backBytes != length) state.SkipWithError(u_errorName(error));
    }
    // The mean seconds of one round trip: 0.8 s over 10 iterations gives 0.08.
    const double theirs = benchtools::Seconds(std::chrono::steady_clock::now() - start) /
                          static_cast<double>(state.iterations());
    benchtools::ReportTool(state, "icu", theirs, ours);
    CountBytes(state);
}
// The fixed count keeps the library from choosing its own number of iterations.
BENCHMARK(BM_FreshTranscodeBesideICUStrings)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
