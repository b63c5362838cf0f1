// Benchmarks of the JSON library on a generated document of about 20 MiB: the event parser
// alone, the tree builder, writing a tree, and re-encoding (parse and re-write), beside
// RapidJSON's DOM parse and parse-and-write of the same text. Throughput is reported as bytes of
// the input document per second.
#include "foundation/formats/json/JSONParser.h"
#include "foundation/formats/json/JSONReceiverWriter.h"
#include "foundation/formats/json/JSONTreeWriter.h"
#include "foundation/formats/json/ParseJSONToTree.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#if ZEL_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

#include <chrono>
#include <cstdint>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

// An array of records with strings (some with escapes), integers, floats, booleans, nulls and
// nested containers, made deterministically until the text reaches `size` bytes.
std::string MakeDocument(std::size_t size) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    };
    std::string text = "[";
    for (std::uint32_t record = 0; text.size() < size; ++record) {
        if (record) text += ",\n";
        text += "{\"id\":" + std::to_string(record);
        text += ",\"name\":\"item " + std::to_string(next() % 100000) + "\"";
        text +=
            ",\"score\":" + std::to_string(next() % 10000) + "." + std::to_string(next() % 1000);
        text += ",\"delta\":-" + std::to_string(next() % 1000000);
        text += ",\"active\":";
        text += next() % 2 ? "true" : "false";
        text += ",\"tags\":[\"alpha\",\"beta\",\"gamma " + std::to_string(next() % 10) + "\"]";
        text += ",\"owner\":{\"uid\":" + std::to_string(next() % 65536) +
                ",\"group\":null,\"path\":\"\\/usr\\/local\\/bin\"}";
        text += ",\"note\":\"line one\\nline \\\"two\\\" caf\\u00e9 \xE2\x82\xAC\"}";
    }
    text += "]";
    return text;
}

const std::string& Document() {
    static const std::string text = MakeDocument(20 << 20);
    return text;
}

// Freed memory stays with the process between iterations. Otherwise glibc hands the heap of each
// freed tree back to the system and every iteration pays again for first-touch page faults, which
// on virtual machines cost more than the parse itself and would measure the host, not the code.
const bool keepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

UStringRef<UTF8> DocumentText() {
    const std::string& text = Document();
    const auto* bytes = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

void CountBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Document().size()));
}

// Receives the events and keeps nothing.
class IgnoreJSON : public JSONReceiver {
public:
    void BeginDocument() override {}
    void EndDocument() override {}
    void BeginObject() override {}
    void EndObject() override {}
    void BeginArray() override {}
    void EndArray() override {}
    void BeginKey() override {}
    void EndKey() override {}
    void BeginString() override {}
    void EndString() override {}
    void Receive(const UStringRef<UTF8>& piece) override { benchmark::DoNotOptimize(piece); }
    void ReceiveInteger(long long value) override { benchmark::DoNotOptimize(value); }
    void ReceiveUnsignedInteger(unsigned long long value) override {
        benchmark::DoNotOptimize(value);
    }
    void ReceiveFloatingPoint(long double value) override { benchmark::DoNotOptimize(value); }
    void ReceiveBool(bool value) override { benchmark::DoNotOptimize(value); }
    void ReceiveNull() override {}
};

void BM_JSONParseEvents(benchmark::State& state) {
    const UStringRef<UTF8> text = DocumentText();
    IgnoreJSON events;
    JSONParser parser;
    for (auto _ : state) {
        UTextReceiver<UTF8>& input = parser(events);
        input.Start(UTF8{});
        input.Receive(ConstArrayOf<std::uint8_t>(text.begin(), text.end()));
        input.ReceiveEnd();
    }
    CountBytes(state);
}
BENCHMARK(BM_JSONParseEvents)->Unit(benchmark::kMillisecond);

// The tree is made and freed inside the timed part, as RapidJSON's document is below: a tree
// that is never freed hides what it costs.
void BM_JSONParseToTree(benchmark::State& state) {
    const UStringRef<UTF8> text = DocumentText();
    ParseJSONToTree(text); // brings the heap to its working size
    for (auto _ : state) {
        SharingPtr<JSONValue> tree = ParseJSONToTree(text);
        benchmark::DoNotOptimize(tree.Get());
        tree.Reset();
    }
    CountBytes(state);
}
BENCHMARK(BM_JSONParseToTree)->Unit(benchmark::kMillisecond);

void BM_JSONWriteTree(benchmark::State& state) {
    const SharingPtr<JSONValue> tree = ParseJSONToTree(DocumentText());
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONTreeToText(tree));
    CountBytes(state);
}
BENCHMARK(BM_JSONWriteTree)->Unit(benchmark::kMillisecond);

void BM_JSONRecode(benchmark::State& state) {
    const UStringRef<UTF8> text = DocumentText();
    for (auto _ : state)
        benchmark::DoNotOptimize(RecodeJSON(text));
    CountBytes(state);
}
BENCHMARK(BM_JSONRecode)->Unit(benchmark::kMillisecond);

#if ZEL_HAVE_RAPIDJSON
void BM_RapidJSONParseDOM(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        auto document = std::make_unique<rapidjson::Document>();
        document->Parse(text.data(), text.size());
        if (document->HasParseError()) state.SkipWithError("RapidJSON could not parse");
        document.reset();
    }
    CountBytes(state);
}
BENCHMARK(BM_RapidJSONParseDOM)->Unit(benchmark::kMillisecond);

// Our tree and RapidJSON's document, each made and freed, the same number of times in one run;
// "ratio" is the speed of ours over RapidJSON's (1 is as fast, above 1 faster).
void BM_JSONParseToTreeBesideRapidJSON(benchmark::State& state) {
    const UStringRef<UTF8> text = DocumentText();
    const double ours = benchtools::TimeOurs(state, [&] {
        SharingPtr<JSONValue> tree = ParseJSONToTree(text);
        const bool made = static_cast<bool>(tree);
        tree.Reset();
        return made;
    });
    const std::string& bytes = Document();
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i) {
        auto document = std::make_unique<rapidjson::Document>();
        document->Parse(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(document->HasParseError());
        document.reset();
    }
    const double theirs = benchtools::Seconds(std::chrono::steady_clock::now() - start) /
                          static_cast<double>(state.iterations());
    benchtools::ReportTool(state, "rapidjson", theirs, ours);
    CountBytes(state);
}
BENCHMARK(BM_JSONParseToTreeBesideRapidJSON)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RapidJSONParseAndWrite(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    CountBytes(state);
}
BENCHMARK(BM_RapidJSONParseAndWrite)->Unit(benchmark::kMillisecond);
#endif

} // namespace
