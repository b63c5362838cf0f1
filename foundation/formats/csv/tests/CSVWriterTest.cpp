// The CSV writer: which cells are quoted and how, how rows and documents are framed, numbers, and
// the byte-order mark.
#include "foundation/formats/csv/CSVWriter.h"

#include "foundation/text/strings/UStringBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the output and counts the stream's framing calls.
class Collector : public UStringBuilder<UTF8> {
public:
    // The base's Start still has to run, since the builder is used for several documents in one
    // test.
    void Start(const UTF8& tag) override {
        ++starts;
        UStringBuilder<UTF8>::Start(tag);
    }
    void ReceiveEnd() override { ++ends; }
    std::string Text() const { return EncodingCast<std::string>(Ref()); }

    int starts = 0;
    int ends = 0;
};

class CSVWriterTest : public ::testing::Test {
protected:
    // One document of one row with these cells, ended as given.
    std::string Row(const std::vector<std::string>& cells,
                    CSVWriter::LineEnding ending = CSVWriter::NoFinalLineEnding) {
        // Each call writes a complete document, so one test can call this more than once on the
        // same writer.
        writer.BeginDocument(CSVWriter::NoBOM);
        writer.BeginRow();
        for (const std::string& cell : cells)
            writer.WriteString(EncodingCast<UStringRef<UTF8>>(cell));
        writer.EndDocument(ending);
        return out.Text();
    }

    // Declared before the writer, which keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    Collector out;
    CSVWriter writer{out};
};

TEST_F(CSVWriterTest, CellsAreJoinedWithCommasAndEmptyCellsStayEmpty) {
    // The comma at the end stands for the empty third cell. A blank inside "b c" needs no quotes.
    EXPECT_EQ(Row({"a", "b c", ""}), "a,b c,");
    EXPECT_EQ(out.starts, 1);
    EXPECT_EQ(out.ends, 1);
}

TEST_F(CSVWriterTest, CellsAreQuotedOnlyWhenTheirTextNeedsIt) {
    struct Case {
        std::string cell;
        std::string written;
    };
    // A cell of one double quote becomes four: two that enclose the cell and two for the doubled
    // quote.
    const std::vector<Case> cases = {
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {" lead", "\" lead\""},
        {"trail\t", "\"trail\t\""},
        {"a b", "a b"},
        {"1,5", "\"1,5\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Collector cellOut;
        CSVWriter cellWriter(cellOut);
        cellWriter.BeginDocument(CSVWriter::NoBOM);
        // WriteText is called without a row or cell begun, so the output holds the cell's text and
        // no framing.
        cellWriter.WriteText(EncodingCast<UStringRef<UTF8>>(c.cell));
        cellWriter.EndDocument(CSVWriter::NoFinalLineEnding);
        EXPECT_EQ(cellOut.Text(), c.written) << c.cell;
    }
}

TEST_F(CSVWriterTest, RowsAreSeparatedAndEndedWithCRLF) {
    writer.BeginDocument(CSVWriter::NoBOM);
    writer.BeginRow();
    writer.WriteString(U8("x"));
    writer.BeginRow();
    writer.WriteString(U8("y"));
    writer.EndDocument(CSVWriter::EndWithCRLF);
    EXPECT_EQ(out.Text(), "x\r\ny\r\n");
}

TEST_F(CSVWriterTest, NoFinalLineEndingAfterARowWithoutCells) {
    // The row was begun but has no cell, so even EndWithCRLF adds nothing.
    EXPECT_EQ(Row({}, CSVWriter::EndWithCRLF), "");
    EXPECT_EQ(Row({"z"}, CSVWriter::NoFinalLineEnding), "z");
}

TEST_F(CSVWriterTest, NumbersAreWrittenPlain) {
    writer.BeginDocument(CSVWriter::NoBOM);
    writer.BeginRow();
    // 9223372036854775808 does not fit in a long long, so the smallest value has to be written as
    // a subtraction.
    writer.WriteInteger(-9223372036854775807LL - 1);
    writer.WriteInteger(0);
    writer.WriteFloat(2.5L);
    // The threshold sets the precision: 0.01 turns 1234.5678 into 1234.57, and 1.0 turns 2.4 into
    // 2.0.
    writer.WriteFloat(1234.5678L, 0.01L);
    writer.WriteFloat(2.4L, 1.0L);
    writer.EndDocument(CSVWriter::NoFinalLineEnding);
    EXPECT_EQ(out.Text(), "-9223372036854775808,0,2.5,1234.57,2.0");
}

TEST_F(CSVWriterTest, MultilineCellsAreJoinedWithCRLFAndQuoted) {
    writer.BeginDocument(CSVWriter::NoBOM);
    writer.BeginRow();
    writer.WriteString(U8("first"));
    // The CR LF that joins the lines is what makes the quotes necessary. The comma belongs to the
    // cell as a whole and so stands before the opening quote.
    writer.WriteMultilineString({CopiedUString<UTF8>(U8("a")), CopiedUString<UTF8>(U8("b"))});
    writer.EndDocument(CSVWriter::NoFinalLineEnding);
    EXPECT_EQ(out.Text(), "first,\"a\r\nb\"");
}

TEST_F(CSVWriterTest, TheByteOrderMarkComesFirst) {
    writer.BeginDocument(CSVWriter::WriteBOM);
    writer.BeginRow();
    writer.WriteString(U8("v"));
    writer.EndDocument(CSVWriter::EndWithCRLF);
    // 'v' is no hexadecimal digit, so it ends the \xBF escape and stands for itself.
    EXPECT_EQ(out.Text(), "\xEF\xBB\xBFv\r\n");
}

TEST_F(CSVWriterTest, ANewDocumentStartsWithoutARowBreak) {
    // Leaves the writer in a row with a cell. BeginDocument has to forget that row, or the second
    // text would begin with CR LF, and the collector has to drop "old".
    Row({"old"});
    EXPECT_EQ(Row({"new"}), "new");
}

} // namespace
