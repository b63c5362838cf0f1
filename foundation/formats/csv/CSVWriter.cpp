// Writing CSV cells and rows: the quoting rule and the framing of rows and documents.
#include "foundation/formats/csv/CSVWriter.h"

#include "foundation/text/floattext/FloatingPointText.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>

namespace {

const UStringRef<UTF8> lineEnd = U8("\r\n");

// ASCII bytes are already valid UTF-8, so they are only viewed, not converted. The numeral must
// outlive the view, which is why callers send it within the expression that makes it.
template <class Text>
UStringRef<UTF8> AsUTF8(const Text& ascii) {
    const ConstData bytes = ascii.Bytes();
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

bool NeedsQuotes(const UStringRef<UTF8>& text) {
    // Must come first: the blank tests below read the first and last byte.
    if (text.IsEmpty()) return false;
    // Testing single bytes is enough, as the bytes of a multi-byte UTF-8 character are all 0x80 or
    // above.
    const auto special = [](std::uint8_t c) {
        return c == '"' || c == '\r' || c == '\n' || c == ',';
    };
    const auto blank = [](std::uint8_t c) { return c == ' ' || c == '\t'; };
    return blank(text.begin()[0]) || blank(text.end()[-1]) ||
           std::any_of(text.begin(), text.end(), special);
}

} // namespace

void CSVWriter::BeginDocument(BOM bom) {
    // Without this reset, a second document would open with the line ending of the first one's
    // last row.
    state_ = NoRow;
    receiver_.Start(UTF8{});
    if (bom == WriteBOM) WriteByteOrderMark(receiver_);
}

void CSVWriter::BeginRow() {
    // A row without cells is ended too and so becomes an empty line.
    if (state_ != NoRow) Send(lineEnd);
    state_ = EmptyRow;
}

void CSVWriter::BeginCell() {
    if (state_ == RowWithCell) Send(U8(","));
    state_ = RowWithCell;
}

void CSVWriter::WriteString(const UStringRef<UTF8>& text) {
    BeginCell();
    WriteText(text);
}

void CSVWriter::WriteInteger(long long value) {
    BeginCell();
    Send(AsUTF8(MakeAsciiSignedDecimalNumeral64(value)));
}

void CSVWriter::WriteFloat(long double value) {
    BeginCell();
    Send(AsUTF8(MakeAsciiFloatingPoint(static_cast<double>(value))));
}

void CSVWriter::WriteFloat(long double value, long double threshold) {
    BeginCell();
    Send(
        AsUTF8(MakeAsciiFloatingPoint(static_cast<double>(value), static_cast<double>(threshold))));
}

void CSVWriter::WriteMultilineString(const std::vector<CopiedUString<UTF8>>& lines) {
    BeginCell();
    // Joined before writing so that quoting is decided for the whole cell: two lines bring a CR LF
    // and hence quotes, a single plain line does not.
    CopiedUString<UTF8> joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += lineEnd;
        joined += lines[i].Ref();
    }
    WriteText(joined.Ref());
}

void CSVWriter::WriteText(const UStringRef<UTF8>& text) {
    if (!NeedsQuotes(text)) {
        Send(text);
        return;
    }
    Send(U8("\""));
    // For a"b the pieces sent are the opening quote, a", "b and the closing quote, together
    // "a""b".
    const UTF8::Unit* run = text.begin();
    for (const UTF8::Unit* p = text.begin(); p != text.end(); ++p) {
        if (*p != '"') continue;
        // The quote ends a run and is sent again to double it.
        Send(UStringRef<UTF8>(run, p + 1));
        // Stays on the quote, not after it, so the next run sends it a second time.
        run = p;
    }
    Send(UStringRef<UTF8>(run, text.end()));
    Send(U8("\""));
}

void CSVWriter::EndDocument(LineEnding ending) {
    // A row still without cells gets no line ending here, unlike in BeginRow.
    if (ending == EndWithCRLF && state_ == RowWithCell) Send(lineEnd);
    receiver_.ReceiveEnd();
}

void CSVWriter::WriteByteOrderMark(UTextReceiver<UTF8>& receiver) {
    static constexpr UTF8::Unit mark[] = {0xEF, 0xBB, 0xBF};
    receiver.Receive(ConstArrayOf<UTF8::Unit>(mark, mark + 3));
}

void CSVWriter::Send(const UStringRef<UTF8>& text) {
    receiver_.Receive(ConstArrayOf<UTF8::Unit>(text.begin(), text.end()));
}
