// CSVWriter: writes comma-separated values to a UTF-8 text receiver. Rows are separated by CR LF,
// cells by commas, and a cell is put between double quotes only when its text needs it (a double
// quote, CR, LF or comma inside, or a space or tab at either end), its double quotes doubled.
//
//     writer.BeginDocument(CSVWriter::NoBOM);
//     writer.BeginRow();
//     writer.WriteString(U8("a"));
//     writer.WriteInteger(-3);
//     writer.EndDocument(CSVWriter::EndWithCRLF);      // a,-3 CR LF
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/UTextReceiver.h"

#include <cstdint>
#include <vector>

class CSVWriter {
public:
    enum BOM { WriteBOM = 0, NoBOM = 1 };
    enum LineEnding { EndWithCRLF = 0, NoFinalLineEnding = 1 };

    // Writes to `receiver`, which must outlive the writer.
    explicit CSVWriter(UTextReceiver<UTF8>& receiver) : receiver_(receiver) {}
    virtual ~CSVWriter() = default;

    // Starts the receiver's stream, with the UTF-8 byte-order mark first for WriteBOM.
    void BeginDocument(BOM bom);
    // Ends the row before, if any, with CR LF.
    void BeginRow();
    // Puts the comma between this cell and the row's previous one.
    void BeginCell();

    // One cell each.
    void WriteString(const UStringRef<UTF8>& text);
    void WriteInteger(long long value);
    // The value narrowed to a double, written by MakeAsciiFloatingPoint.
    void WriteFloat(long double value);
    void WriteFloat(long double value, long double threshold);
    // The lines joined with CR LF, as one (quoted) cell.
    virtual void WriteMultilineString(const std::vector<CopiedUString<UTF8>>& lines);
    // The text of one cell, quoted when needed; no comma is written before it.
    virtual void WriteText(const UStringRef<UTF8>& text);

    // With EndWithCRLF, ends the current row with CR LF when it has a cell; then ends the
    // receiver's stream.
    void EndDocument(LineEnding ending);

    // Sends the UTF-8 byte-order mark (EF BB BF) to `receiver`.
    static void WriteByteOrderMark(UTextReceiver<UTF8>& receiver);

private:
    enum State : std::uint8_t { NoRow = 0, EmptyRow = 1, RowWithCell = 2 };

    void Send(const UStringRef<UTF8>& text);

    UTextReceiver<UTF8>& receiver_;
    State state_ = NoRow;
};
