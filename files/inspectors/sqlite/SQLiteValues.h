// The values of the SQLite inspectors: a database opened read-only from a file, its tables, the
// storage classes of columns, prepared statements, their rows and the columns of a row.
//
// Every value that depends on another holds a share of what it depends on (the connection, the
// statement), so that none outlives its source whatever order the engine destroys values in: a
// statement is finalised before its connection closes. A row is a view of its statement's
// current row, and a column reads the row's current value when it is asked.
//
// Connections are hardened beyond read-only: no database can be attached, and a statement that
// SQLite does not call read-only (a temporary table, an insert) is refused before it runs. A
// busy database is waited for with a pause between attempts until it is free, for at most two
// seconds by the clock, or until the evaluation is interrupted; a long statement is stopped when
// the evaluation is interrupted.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/formats/sqlite/AutoDatabase.h"
#include "foundation/formats/sqlite/AutoStmt.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>
#include <memory>
#include <string>

using SQLiteConnection = std::shared_ptr<SQLite::AutoDatabase>;

// Opens the file read-only with the inspectors' handlers and limits. SQLite::Error when SQLite
// cannot open it.
SQLiteConnection OpenDatabase(const FileLocation& location);

// A prepared statement, stepped once when it is made (so that a failing statement fails here),
// holding its connection. A statement that would write is refused with SQLite's read-only error
// (SQLite::Error, code 8) before it runs.
class PreparedStatement {
public:
    // With `parameter`, its bytes are bound as text to parameter 1 before the first step.
    PreparedStatement(SQLiteConnection connection, const std::string& sql,
                      const UStringRef<UTF8>* parameter = nullptr);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    sqlite3_stmt* Get() const noexcept { return statement_.Get(); }
    SQLite::Stepper& Stepper() noexcept { return *stepper_; }
    // Whether the last step gave a row; the column readers answer only then.
    bool HasRow() const noexcept { return stepper_->LastResult() == SQLITE_ROW; }
    // The storage class of column `index` of the current row; 5 (null) without a row.
    std::int32_t StorageClassAt(std::int32_t index) const;

private:
    SQLiteConnection connection_;
    SQLite::AutoStmt statement_;
    std::unique_ptr<SQLite::Stepper> stepper_;
};

class sqlite_db {
public:
    static constexpr const char* inspectorTypeName = "sqlite database";

    explicit sqlite_db(const FileLocation& location);
    explicit sqlite_db(const UStringRef<UTF8>& path);

    const FileLocation& Location() const noexcept { return location_; }
    const SQLiteConnection& Connection() const noexcept { return connection_; }

private:
    FileLocation location_;
    SQLiteConnection connection_;
};

class sqlite_table {
public:
    static constexpr const char* inspectorTypeName = "sqlite table";

    sqlite_table(const UStringRef<UTF8>& name, const sqlite_db& database);

    const inspector_string& Name() const noexcept { return name_; }
    const SQLiteConnection& Connection() const noexcept { return connection_; }

private:
    inspector_string name_;
    SQLiteConnection connection_;
};

class sqlite_column_type {
public:
    static constexpr const char* inspectorTypeName = "sqlite column type";

    // SQLite's storage class: 1 integer, 2 float, 3 text, 4 blob, 5 null.
    sqlite_column_type(std::int32_t storageClass, const inspector_string& name)
        : storageClass_(storageClass), name_(name) {}

    std::int32_t StorageClass() const noexcept { return storageClass_; }
    const inspector_string& Name() const noexcept { return name_; }

private:
    std::int32_t storageClass_;
    inspector_string name_;
};

class sqlite_statement {
public:
    static constexpr const char* inspectorTypeName = "sqlite statement";

    // The first statement of `sql` (up to its first NUL byte), run once at once.
    sqlite_statement(const sqlite_db& database, const std::string& sql);

    const std::shared_ptr<PreparedStatement>& Statement() const noexcept { return statement_; }

private:
    std::shared_ptr<PreparedStatement> statement_;
};

class sqlite_row {
public:
    static constexpr const char* inspectorTypeName = "sqlite row";

    explicit sqlite_row(const sqlite_statement& statement) : statement_(statement.Statement()) {}

    const std::shared_ptr<PreparedStatement>& Statement() const noexcept { return statement_; }

private:
    std::shared_ptr<PreparedStatement> statement_;
};

class sqlite_column {
public:
    static constexpr const char* inspectorTypeName = "sqlite column";

    sqlite_column(const sqlite_row& row, const inspector_string& name, std::int32_t index,
                  std::int32_t storageClass)
        : index_(index), name_(name), storageClass_(storageClass), statement_(row.Statement()) {}

    std::int32_t Index() const noexcept { return index_; }
    const inspector_string& Name() const noexcept { return name_; }
    // The storage class of the value when the column was made.
    std::int32_t StorageClass() const noexcept { return storageClass_; }
    const std::shared_ptr<PreparedStatement>& Statement() const noexcept { return statement_; }

private:
    std::int32_t index_;
    inspector_string name_;
    std::int32_t storageClass_;
    std::shared_ptr<PreparedStatement> statement_;
};

// `name` as an SQL identifier between grave accents (inner ones doubled), which SQLite never
// reads as a string literal.
std::string QuotedIdentifier(const UStringRef<UTF8>& name);
