// The SQLite inspectors' getters and iterators.
#include "files/inspectors/sqlite/SQLiteInspectors.h"

#include "foundation/formats/csv/CSVWriter.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/io/system/LocalText.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/floattext/FloatingPointText.h"
#include "foundation/text/textops/TextComparison.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

inspector_string PlainString(std::string_view text) {
    return AsPlainInspectorString(ConstData(text));
}

inspector_string PlainString(UStringRef<UTF8> text) {
    return AsPlainInspectorString(ConstData(text.begin(), text.end()));
}

// SQLite gives a null pointer for a NULL value; it becomes an empty reference here, so callers
// need no null test of their own. Any other text ends at its first NUL.
UStringRef<UTF8> Terminated(const unsigned char* text) {
    return text == nullptr ? UStringRef<UTF8>()
                           : EncodingCast<UStringRef<UTF8>>(reinterpret_cast<const char*>(text));
}

// A text value of the database: its UTF-8 up to the first NUL, which must be well formed.
UStringRef<UTF8> CellText(sqlite3_stmt* statement, std::int32_t index) {
    // The reference points into memory that belongs to the statement. It holds until the statement
    // is stepped, reset or finalized, so a caller that needs the text longer has to copy it first.
    const UStringRef<UTF8> text = Terminated(SQLite::column_text(statement, index));
    const CharacterSetResult valid = ValidateEncoding(text);
    // The validation result is itself the exception, so a handler has to catch CharacterSetResult.
    if (valid.IsFailure()) throw valid;
    return text;
}

std::string FloatText(sqlite3_stmt* statement, std::int32_t index) {
    // WriteCell passes the same 0.001 for a float in a row; change the two together, or a column
    // and its row may show one value differently.
    const FloatingPointText text =
        MakeAsciiFloatingPoint(SQLite::column_double(statement, index), 0.001);
    return MakeString(text.Bytes());
}

// SQLite's storage classes, 1 to 5: the "type" text; "" outside them.
const char* ClassName(std::int32_t storageClass) {
    // The order follows SQLite's numeric codes, SQLITE_INTEGER being 1 and SQLITE_NULL 5. Class 3
    // takes names[2], "SQLITE_TEXT".
    static const char* const names[] = {"SQLITE_INTEGER", "SQLITE_FLOAT", "SQLITE_TEXT",
                                        "SQLITE_BLOB", "SQLITE_NULL"};
    // Tested before the array is indexed. AsString and GetType of a column type turn the empty
    // text into NoSuchObject.
    if (storageClass < 1 || storageClass > 5) return "";
    return names[storageClass - 1];
}

// An integer index as SQLite's 32-bit column index; NoSuchObject above 4294967295 (and so for
// negative integers, which are above it as unsigned numbers).
std::int32_t ColumnIndex(const integer& n) {
    const auto value = static_cast<std::uint64_t>(n.Value());
    if (value > std::numeric_limits<std::uint32_t>::max()) throw NoSuchObject();
    // 2147483648 to 4294967295 pass the test above and come out negative, 4294967295 as -1. The
    // index is not compared with the number of columns here.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

inspector_string ColumnName(sqlite3_stmt* statement, std::int32_t index) {
    const AutoUString<UTF8> name = SQLite::column_name(statement, index);
    return PlainString(name.Ref());
}

std::string AllColumnsOf(const sqlite_table& table) {
    // A bound parameter can stand for a value but not for a table name, so the name has to go into
    // the SQL itself, as a quoted identifier.
    return "SELECT * FROM " + QuotedIdentifier(table.Name().Text());
}

// Collects what the CSV writer sends.
class TextCollector : public UTextReceiver<UTF8> {
public:
    void Receive(ConstArrayOf<std::uint8_t> units) override {
        // Appends, so the text is whole however many pieces the writer sends it in.
        text.append(reinterpret_cast<const char*>(units.begin()), units.Count());
    }
    std::string text;
};

void WriteCell(CSVWriter& writer, sqlite3_stmt* statement, std::int32_t index,
               std::int32_t storageClass) {
    // Each stored number or text is read with the accessor of its own class. SQLite converts a
    // value read as another class, and its reported type is undefined after that.
    switch (storageClass) {
    case SQLITE_INTEGER:
        writer.WriteInteger(SQLite::column_int64(statement, index));
        return;
    case SQLITE_FLOAT:
        writer.WriteFloat(SQLite::column_double(statement, index), 0.001);
        return;
    case SQLITE_TEXT:
        writer.WriteString(CellText(statement, index));
        return;
    case SQLITE_BLOB:
        // The bytes of a blob are not read. The word differs from the "BLOB" that a single column
        // gives.
        writer.WriteString(U8("Blob"));
        return;
    case SQLITE_NULL:
        // Written as a plain string, so an SQL NULL and a text cell holding NULL look the same in
        // the row.
        writer.WriteString(U8("NULL"));
        return;
    default:
        // An unknown class still fills its cell, which keeps the later cells in their places;
        // AsString of a column throws instead.
        writer.WriteString(U8("Invalid Type"));
    }
}

} // namespace

sqlite_db SQLiteDBFromFile(Of, const file& value) {
    return sqlite_db(value.Location());
}

inspector_string AsString(const sqlite_db& database) {
    return PlainString("sqlite database: " +
                       MakeString(ConstData(database.Location().PathRef().begin(),
                                            database.Location().PathRef().end())));
}

inspector_string ShowEncoding(Of, const sqlite_db& database) {
    const PreparedStatement pragma(database.Connection(), "PRAGMA encoding");
    // HasRow is asked with no step before it: constructing a PreparedStatement already brings it
    // to its first row, here the single one that holds the encoding's name.
    if (!pragma.HasRow()) throw NoSuchObject();
    return PlainString(CellText(pragma.Get(), 0));
}

inspector_version SQLVersionOfWorld() {
    // The macro comes from the SQLite header at build time; it is not asked of the library that is
    // loaded at run time.
    return inspector_version(SQLITE_VERSION);
}

inspector_string AsString(const sqlite_table& table) {
    return table.Name();
}

inspector_string NameOfTable(Of, const sqlite_table& table) {
    return table.Name();
}

inspector_string Schema(Of, const sqlite_table& table) {
    const UStringRef<UTF8> name = table.Name().Text();
    const PreparedStatement query(
        table.Connection(), "SELECT sql FROM sqlite_master WHERE type='table' AND name=?", &name);
    // An entry that is not a table, such as a view or an index, finds no row because of the type
    // condition and gives an empty string, not NoSuchObject.
    if (!query.HasRow()) return inspector_string();
    // Read without CellText, which would throw on ill-formed UTF-8; the bytes go through
    // LocalBytesAsUTF8 instead.
    const UStringRef<UTF8> local = Terminated(SQLite::column_text(query.Get(), 0));
    const CopiedUString<UTF8> text =
        LocalBytesAsUTF8(reinterpret_cast<const char*>(local.begin()), local.SizeInUnits());
    std::string oneLine;
    // Line feeds and tabs are dropped, not replaced by spaces: "t(\n\ta INT,\n\tb TEXT)" becomes
    // "t(a INT,b TEXT)". Going byte by byte cannot split a character, as the bytes of a multi-byte
    // UTF-8 character are all 0x80 or above.
    for (const std::uint8_t byte : text.Ref())
        if (byte != '\n' && byte != '\t') oneLine += static_cast<char>(byte);
    return PlainString(oneLine);
}

sqlite_table FindTable(const inspector_string& name, Of, const sqlite_db& database) {
    const UStringRef<UTF8> text = name.Text();
    // There is no condition on the type, so the name of a view or an index is found as well. The
    // comparison is case-sensitive, although SQL itself takes table names in any case.
    const PreparedStatement query(database.Connection(), "SELECT * FROM sqlite_master WHERE name=?",
                                  &text);
    if (!query.HasRow()) throw NoSuchObject();
    return sqlite_table(text, database);
}

inspector_string AsString(const sqlite_column_type& type) {
    // The result reads like "id: SQLITE_INTEGER".
    const char* className = ClassName(type.StorageClass());
    if (*className == '\0') throw NoSuchObject();
    return PlainString(MakeString(type.Name().Bytes()) + ": " + className);
}

inspector_string GetName(Of, const sqlite_column_type& type) {
    return type.Name();
}

inspector_string GetType(Of, const sqlite_column_type& type) {
    const char* className = ClassName(type.StorageClass());
    if (*className == '\0') throw NoSuchObject();
    return PlainString(std::string_view(className));
}

// This and the four questions below compare the stored class alone, so a class outside 1 to 5
// answers False to all five, where GetType throws.
boolean AskInteger(Of, const sqlite_column_type& type) {
    return boolean(type.StorageClass() == SQLITE_INTEGER);
}

boolean AskFloat(Of, const sqlite_column_type& type) {
    return boolean(type.StorageClass() == SQLITE_FLOAT);
}

boolean AskText(Of, const sqlite_column_type& type) {
    return boolean(type.StorageClass() == SQLITE_TEXT);
}

boolean AskNull(Of, const sqlite_column_type& type) {
    return boolean(type.StorageClass() == SQLITE_NULL);
}

boolean AskBlob(Of, const sqlite_column_type& type) {
    return boolean(type.StorageClass() == SQLITE_BLOB);
}

sqlite_column_type GetColumnTypeInt(const integer& n, Of, const sqlite_table& table) {
    const std::int32_t index = ColumnIndex(n);
    // SQLite types values, not columns, so the answer describes the value in the first row the
    // query returns, not the declared type.
    const PreparedStatement query(table.Connection(), AllColumnsOf(table));
    return sqlite_column_type(query.StorageClassAt(index), ColumnName(query.Get(), index));
}

sqlite_column_type GetColumnTypeString(const inspector_string& name, Of,
                                       const sqlite_table& table) {
    const PreparedStatement query(table.Connection(), "SELECT " + QuotedIdentifier(name.Text()) +
                                                          " FROM " +
                                                          QuotedIdentifier(table.Name().Text()));
    // An empty table has no value to take a type from.
    if (!query.HasRow()) throw NoSuchObject();
    // The name is kept as it was asked for: a column declared "Id" and looked up as "ID" is
    // reported as "ID".
    return sqlite_column_type(query.StorageClassAt(0), name);
}

sqlite_statement Statement(const inspector_string& sql, Of, const sqlite_db& database) {
    return sqlite_statement(database, MakeString(sql.Bytes()));
}

inspector_string AsString(const sqlite_row& row) {
    const PreparedStatement& statement = *row.Statement();
    TextCollector collector;
    CSVWriter writer(collector);
    writer.BeginDocument(CSVWriter::NoBOM);
    writer.BeginRow();
    const int count = SQLite::column_count(statement.Get());
    for (std::int32_t index = 0; index < count; ++index)
        WriteCell(writer, statement.Get(), index, statement.StorageClassAt(index));
    // The document is ended before the collector's text is read, so that nothing the writer still
    // has to send is missing.
    writer.EndDocument(CSVWriter::NoFinalLineEnding);
    return PlainString(collector.text);
}

sqlite_column ColumnsInt(const integer& n, Of, const sqlite_row& row) {
    // Columns count from 0, so 0 is the first column of the row.
    const std::int32_t index = ColumnIndex(n);
    const PreparedStatement& statement = *row.Statement();
    return sqlite_column(row, ColumnName(statement.Get(), index), index,
                         statement.StorageClassAt(index));
}

sqlite_column Column(const inspector_string& name, Of, const sqlite_row& row) {
    const PreparedStatement& statement = *row.Statement();
    const int count = SQLite::column_count(statement.Get());
    // The leftmost match wins: with "SELECT x AS a, y AS a", the name "a" gives index 0, and the
    // second column can be reached by its number.
    for (std::int32_t index = 0; index < count; ++index) {
        const AutoUString<UTF8> columnName = SQLite::column_name(statement.Get(), index);
        if (columnName.Ref() == name.Text())
            return sqlite_column(row, name, index, statement.StorageClassAt(index));
    }
    throw NoSuchObject();
}

inspector_string AsString(const sqlite_column& column) {
    sqlite3_stmt* statement = column.Statement()->Get();
    // The class was recorded when the column was made, while the value is read from the statement
    // now.
    switch (column.StorageClass()) {
    case SQLITE_INTEGER:
        return PlainString(std::to_string(SQLite::column_int64(statement, column.Index())));
    case SQLITE_FLOAT:
        return PlainString(FloatText(statement, column.Index()));
    case SQLITE_TEXT:
        return PlainString(CellText(statement, column.Index()));
    case SQLITE_BLOB:
        return PlainString(std::string_view("BLOB"));
    case SQLITE_NULL:
        return PlainString(std::string_view("NULL"));
    default:
        throw NoSuchObject();
    }
}

inspector_string StringName(Of, const sqlite_column& column) {
    return column.Name();
}

sqlite_column_type findType(Of, const sqlite_column& column) {
    return sqlite_column_type(column.StorageClass(), column.Name());
}

void sqlite_name_iterator::Begin(const SQLiteConnection& connection, const std::string& sql,
                                 const inspector_string* parameter) {
    // The old statement goes first. If preparing the new one throws, query_ stays null and Done
    // answers true.
    query_.reset();
    // This local is passed by address and ends with Begin, so the pointer must not be used after
    // the constructor returns.
    const UStringRef<UTF8> text = parameter != nullptr ? parameter->Text() : UStringRef<UTF8>();
    query_ = std::make_unique<PreparedStatement>(connection, sql,
                                                 parameter != nullptr ? &text : nullptr);
}

bool sqlite_name_iterator::Done() {
    if (query_ != nullptr && query_->HasRow()) return false;
    // Releases the statement as soon as its rows run out; later calls find null and still answer
    // true.
    query_.reset();
    return true;
}

UStringRef<UTF8> sqlite_name_iterator::Take(AutoUString<UTF8>& holder) {
    if (Done()) throw NoSuchObject();
    // Copied before the step below, which invalidates SQLite's pointer. The copy lives in the
    // caller's holder, so the returned reference lasts as long as that holder.
    holder = MakeUString(Terminated(SQLite::column_text(query_->Get(), 0)));
    query_->Stepper().step();
    return holder.Ref();
}

void sqlite_table_iterator::Start(Of, const sqlite_db& database) {
    // SQLite's default order compares bytes, so "B" comes before "a".
    Begin(database.Connection(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
          nullptr);
}

sqlite_table sqlite_table_iterator::Next(Of, const sqlite_db& database) {
    AutoUString<UTF8> name;
    return sqlite_table(Take(name), database);
}

void sqlite_index_iterator::Start(Of, const sqlite_table& table) {
    // Without an ORDER BY the order is whatever SQLite yields. Indexes that SQLite makes itself
    // for UNIQUE or PRIMARY KEY constraints are included.
    Begin(table.Connection(), "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?",
          &table.Name());
}

inspector_string sqlite_index_iterator::Next(Of, const sqlite_table&) {
    AutoUString<UTF8> name;
    const UStringRef<UTF8> local = Take(name);
    // The converted text is a temporary that ends with this statement, so PlainString has to read
    // it within the same expression.
    return PlainString(
        LocalBytesAsUTF8(reinterpret_cast<const char*>(local.begin()), local.SizeInUnits()).Ref());
}

void sqlite_column_type_iterator::Start(Of, const sqlite_table& table) {
    query_.reset();
    query_ = std::make_unique<PreparedStatement>(table.Connection(), AllColumnsOf(table));
    // The column count comes from the prepared query and not from a row, so an empty table has one
    // too.
    count_ = SQLite::column_count(query_->Get());
    index_ = 0;
}

bool sqlite_column_type_iterator::Finished(Of, const sqlite_table&) {
    if (query_ != nullptr && index_ < count_) return false;
    query_.reset();
    return true;
}

sqlite_column_type sqlite_column_type_iterator::Next(Of, const sqlite_table& table) {
    if (Finished(Of{}, table)) throw NoSuchObject();
    // The index moves on before the column is read, so a read that throws is not repeated by the
    // next call.
    const std::int32_t index = index_++;
    return sqlite_column_type(query_->StorageClassAt(index), ColumnName(query_->Get(), index));
}

void sqlite_row_iterator::Start(Of, const sqlite_statement& statement) {
    started_ = true;
    statement.Statement()->Stepper().reset();
}

// Asking also moves the statement, so it must be called once per row; a second call would skip
// one. With two rows, the first call after Start looks at the result that reset() left, the second
// steps to row two, and the third steps to SQLITE_DONE and answers true.
bool sqlite_row_iterator::Finished(Of, const sqlite_statement& statement) {
    if (started_)
        started_ = false;
    else
        statement.Statement()->Stepper().step();
    return statement.Statement()->Stepper().LastResult() == SQLITE_DONE;
}

sqlite_row sqlite_row_iterator::Next(Of, const sqlite_statement& statement) {
    // Does not step. The row is built from the statement alone, and its getters fetch the cells
    // later through row.Statement().
    return sqlite_row(statement);
}
