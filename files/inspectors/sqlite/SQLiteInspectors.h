// The getters and iterators of the SQLite inspectors: databases of files, their encoding and
// tables, the library's version, tables' schemas, indices and column types, statements, their
// rows, and the columns of a row with their texts.
#pragma once

#include "files/inspectors/sqlite/SQLiteValues.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/version/InspectorVersion.h"

#include <cstdint>
#include <memory>

sqlite_db SQLiteDBFromFile(Of, const file& value);
// "sqlite database: " and the file's path.
inspector_string AsString(const sqlite_db& database);
// The database's text encoding as SQLite names it ("UTF-8").
inspector_string ShowEncoding(Of, const sqlite_db& database);
// The version of the SQLite library this system is built with.
inspector_version SQLVersionOfWorld();

inspector_string AsString(const sqlite_table& table);
inspector_string NameOfTable(Of, const sqlite_table& table);
// The table's SQL on one line (line feeds and tabs removed); "" when it has none.
inspector_string Schema(Of, const sqlite_table& table);
// The schema object of that name; NoSuchObject when there is none.
sqlite_table FindTable(const inspector_string& name, Of, const sqlite_db& database);

// The name followed by ": SQLITE_INTEGER" and so on; NoSuchObject outside classes 1-5.
inspector_string AsString(const sqlite_column_type& type);
inspector_string GetName(Of, const sqlite_column_type& type);
inspector_string GetType(Of, const sqlite_column_type& type);
boolean AskInteger(Of, const sqlite_column_type& type);
boolean AskFloat(Of, const sqlite_column_type& type);
boolean AskText(Of, const sqlite_column_type& type);
boolean AskNull(Of, const sqlite_column_type& type);
boolean AskBlob(Of, const sqlite_column_type& type);
// Column n of the table's first row (class 5 without rows); NoSuchObject above 4294967295,
// SQLite::Error for an index outside the columns.
sqlite_column_type GetColumnTypeInt(const integer& n, Of, const sqlite_table& table);
// The named column of the table's first row; NoSuchObject without rows, SQLite::Error for a
// name that is no column of the table.
sqlite_column_type GetColumnTypeString(const inspector_string& name, Of, const sqlite_table& table);

sqlite_statement Statement(const inspector_string& sql, Of, const sqlite_db& database);

// The row's values as one line of comma-separated values: integers in decimal, floats with
// their digits to 0.001, texts (quoted when needed), "Blob", "NULL". Errors pass.
inspector_string AsString(const sqlite_row& row);
sqlite_column ColumnsInt(const integer& n, Of, const sqlite_row& row);
// The first column whose name is `name`, byte for byte; NoSuchObject when none is.
sqlite_column Column(const inspector_string& name, Of, const sqlite_row& row);

// The current value's text: the whole 64-bit integer, the float, the text, "BLOB", "NULL".
inspector_string AsString(const sqlite_column& column);
inspector_string StringName(Of, const sqlite_column& column);
sqlite_column_type findType(Of, const sqlite_column& column);

// The names of a query's first column, one per row ("tables" of a database, "indices" of a
// table): the query runs when the iteration starts and is dropped when it ends.
class sqlite_name_iterator {
protected:
    void Begin(const SQLiteConnection& connection, const std::string& sql,
               const inspector_string* parameter);
    bool Done();
    // The current row's first column, then steps.
    UStringRef<UTF8> Take(AutoUString<UTF8>& holder);

private:
    std::unique_ptr<PreparedStatement> query_;
};

class sqlite_table_iterator : private sqlite_name_iterator {
public:
    void Start(Of, const sqlite_db& database);
    bool Finished(Of, const sqlite_db&) { return Done(); }
    sqlite_table Next(Of, const sqlite_db& database);
};

class sqlite_index_iterator : private sqlite_name_iterator {
public:
    void Start(Of, const sqlite_table& table);
    bool Finished(Of, const sqlite_table&) { return Done(); }
    inspector_string Next(Of, const sqlite_table& table);
};

// The column types of a table, from its first row (class 5 for every column without rows).
class sqlite_column_type_iterator {
public:
    void Start(Of, const sqlite_table& table);
    bool Finished(Of, const sqlite_table& table);
    sqlite_column_type Next(Of, const sqlite_table& table);

private:
    std::int32_t index_ = 0;
    std::int32_t count_ = 0;
    std::unique_ptr<PreparedStatement> query_;
};

// The rows of a statement: every iteration runs it again from the start.
class sqlite_row_iterator {
public:
    void Start(Of, const sqlite_statement& statement);
    bool Finished(Of, const sqlite_statement& statement);
    sqlite_row Next(Of, const sqlite_statement& statement);

private:
    bool started_ = false;
};
