// Fuzz target: arbitrary bytes as the texts that the portable inspectors read from relevance
// strings. The first line is a JSON path, tried against the rest of the input parsed as a JSON
// document (or against a fixed document when the rest is no JSON); the whole input is a format
// pattern, rendered with as many arguments as it needs; and the whole input is a tuple text, read
// item by item and by position. Each may fail only with the errors its inspector reports.
#include "foundation/text/format/FormatErrors.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/TupleStringIterator.h"
#include "relevance/engine/registry/TypeNameErrors.h"
#include "relevance/inspectors/format/Format.h"
#include "relevance/inspectors/json/JSONValues.h"
#include "relevance/inspectors/strings/TupleStrings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

json_value Document(UStringRef<UTF8> text) {
    try {
        return json_value(ParseJSONToTree(text));
    } catch (const InvalidJSON&) {
    } catch (const DataOverflow&) {
    }
    return json_value(ParseJSONToTree(U8(R"({"a":[5,6,{"x.y":null}],"b":{"c":"d"},"":1})")));
}

void JSONPath(UStringRef<UTF8> path, UStringRef<UTF8> document) {
    const json_value root = Document(document);
    try {
        const json_value found = JSONFromPath(UTF8ToInspectorString(path), Of{}, root);
        Check(static_cast<bool>(found.Tree()));
        AsString(found);
    } catch (const InvalidJSONPath&) {
    } catch (const JSONTypeMismatch&) {
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {
    } catch (const InvalidJSON&) {
    } catch (const JSONNumberNotFinite&) {
    }
}

void FormatPattern(UStringRef<UTF8> pattern) {
    try {
        format f(pattern);
        if (f.Required() > 64) return;
        for (std::uint64_t i = 0; i < f.Required(); ++i)
            f = f + integer(static_cast<std::int64_t>(i));
        AsString(f);
    } catch (const BadFormatStringError&) {
    } catch (const ImproperFormatVariableName&) {
    } catch (const InvalidFormatKey&) {
    } catch (const UndefinedFormatVariable&) {
    }
}

void TupleText(UStringRef<UTF8> text) {
    const inspector_string whole = UTF8ToInspectorString(text);
    std::int64_t count = 0;
    try {
        TupleItemIterator items;
        items.Start(Of{}, whole);
        for (; !items.Finished(Of{}, whole); ++count) {
            const tuple_item item = items.Next(Of{}, whole);
            Check(item.Index().Value() == count);
            Check(item.String().Bytes().Size() <= whole.Bytes().Size());
        }
    } catch (const BadTupleString&) {
        return;
    } catch (const MismatchedParentheses&) {
        return;
    }
    // every member read in order is there by position, and none past the last
    for (std::int64_t position = 0; position <= std::min<std::int64_t>(count, 4); ++position) {
        try {
            TupleStringItem(integer(position), Of{}, whole);
            Check(position < count);
        } catch (const NoSuchObject&) {
            Check(position >= count);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const UStringRef<UTF8> input(data, data + size);
    const std::uint8_t* newline = std::find(data, data + size, '\n');
    const std::uint8_t* rest = newline == data + size ? newline : newline + 1;
    JSONPath(UStringRef<UTF8>(data, newline), UStringRef<UTF8>(rest, data + size));
    FormatPattern(input);
    TupleText(input);
    return 0;
}
