// Name checks, the predefined bindings, binding a key's placeholders and looking names up.
#include "foundation/text/format/FormatBindings.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/format/FormatErrors.h"

#include <array>
#include <cstddef>

std::span<const FormatParameterBinding> PredefinedBindings() {
    static const std::array<FormatParameterBinding, 6> table = {{
        {U8("_cbrace"), U8("}")},
        {U8("_cr"), U8("\r")},
        {U8("_crlf"), U8("\r\n")},
        {U8("_lf"), U8("\n")},
        {U8("_obrace"), U8("{")},
        {U8("_tab"), U8("\t")},
    }};
    return table;
}

bool IsFormatVariableNameReserved(UStringRef<UTF8> name) {
    if (name.IsEmpty()) throw ImproperFormatVariableName();
    return name.begin()[0] == '_';
}

void CheckFormatVariableName(UStringRef<UTF8> name) {
    if (IsFormatVariableNameReserved(name)) {
        if (!FindTextPair(PredefinedBindings(), name)) throw UndefinedFormatVariable();
        return;
    }
    const ByteSet& allowed = Ascii::Alphanumeric_();
    for (const UTF8::Unit* p = name.begin() + 1; p != name.end(); ++p)
        if (!allowed.Contains(*p)) throw ImproperFormatVariableName();
}

UStringRef<UTF8> VariableValue(UStringRef<UTF8> name,
                               std::span<const FormatParameterBinding> bindings) {
    const FormatParameterBinding* binding = FindTextPair(bindings, name);
    if (!binding) throw UndefinedFormatVariable();
    return binding->second;
}

UStringRef<UTF8> FormatExpressionValue(UStringRef<UTF8> name,
                                       std::span<const FormatParameterBinding> bindings) {
    if (IsFormatVariableNameReserved(name)) return VariableValue(name, PredefinedBindings());
    return VariableValue(name, bindings);
}

UStringRef<UTF8> FormatSegmentValue(const UFormatSegment& segment,
                                    std::span<const FormatParameterBinding> bindings) {
    if (!segment.IsVariable()) return segment.Text();
    return FormatExpressionValue(segment.Text(), bindings);
}

namespace {

// Calls `take` with the name of each argument placeholder of `key`, in order, after checking
// every placeholder name.
template <class Take>
void ForEachArgumentName(UStringRef<UTF8> key, Take take) {
    for (UFormatIterator segment(key); !segment.AtEnd(); ++segment) {
        if (!segment->IsVariable()) continue;
        const UStringRef<UTF8> name = segment->Text();
        CheckFormatVariableName(name);
        if (!IsFormatVariableNameReserved(name)) take(name);
    }
}

} // namespace

// The key is walked twice: once to validate it against the values, so that a failure leaves the
// caller's bindings untouched, and once to fill them.
void MakeFormatParameterBindings(UStringRef<UTF8> key, std::span<const UStringRef<UTF8>> values,
                                 std::span<FormatParameterBinding> bindings) {
    if (bindings.size() < values.size()) throw DataOverflow();
    std::size_t count = 0;
    ForEachArgumentName(key, [&](UStringRef<UTF8>) {
        if (count == values.size()) throw TooManyFormatArguments();
        ++count;
    });
    if (count < values.size()) throw TooFewFormatArguments();
    std::size_t used = 0;
    ForEachArgumentName(key, [&](UStringRef<UTF8> name) {
        bindings[used] = {name, values[used]};
        ++used;
    });
    SortTextPairs(bindings.first(values.size()));
}
