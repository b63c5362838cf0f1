// HTML escaping and unescaping of large texts. "Reference starts" is a run of "&#" with one ";"
// at its end, the text on which searching for the ";" afresh from every "&#" is quadratic: the
// rate in bytes per second stays the same from 256 KiB to 4 MiB when unescaping is linear.
// "Mixed" is ordinary markup-like text with entities and references. No outside tool decodes
// this set of entities (numeric references with a trailing capital H for hexadecimal).
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/html/HTMLEscaping.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

inspector_string Text(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UTF8ToInspectorString(UStringRef<UTF8>(bytes, bytes + text.size()));
}

std::string Repeated(const std::string& piece, std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += piece;
    return text;
}

void UnescapeReferenceStarts(benchmark::State& state) {
    const inspector_string text =
        Text(Repeated("&#", static_cast<std::size_t>(state.range(0))) + ";");
    for (auto _ : state)
        benchmark::DoNotOptimize(HTMLUnescaped(text));
    state.SetBytesProcessed(state.iterations() * text.Bytes().Size());
}
BENCHMARK(UnescapeReferenceStarts)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20);

const std::string mixed = "<p class=\"x\">caf\xC3\xA9 &amp; cr\xC3\xA8me &lt;b&gt; &#65;&#41H; "
                          "5 > 3 & 2 < 4 \"quoted\" &nbsp; plain words and more plain words</p>";

void EscapeMixed(benchmark::State& state) {
    const inspector_string text = Text(Repeated(mixed, 1 << 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(EscapedHTML(text));
    state.SetBytesProcessed(state.iterations() * text.Bytes().Size());
}
BENCHMARK(EscapeMixed);

void UnescapeMixed(benchmark::State& state) {
    const inspector_string text = Text(Repeated(mixed, 1 << 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(HTMLUnescaped(text));
    state.SetBytesProcessed(state.iterations() * text.Bytes().Size());
}
BENCHMARK(UnescapeMixed);

} // namespace
