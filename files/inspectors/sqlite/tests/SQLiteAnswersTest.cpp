// The SQLite inspectors end to end: databases, tables, indices, schemas, column types,
// statements, rows and columns; the read-only hardening; and values that outlive their sources.
#include "files/inspectors/objects/tests/FileAnswers.h"
#include "files/inspectors/sqlite/SQLiteInspectors.h"
#include "files/inspectors/sqlite/tests/SQLiteTestDatabase.h"

#include "foundation/formats/sqlite/SQLiteError.h"
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;
using sqlitetest::TestDatabase;

#define DB "sqlite database of file \"@/db\""

const Case answers[] = {
    {"sqlite database of file \"@/db\" as string", "sqlite database: @/db"},
    {"encoding of " DB, "UTF-8"},
    {"sqlite version", "3.40.1"},
    {"names of tables of " DB, "big; e; f; ml; t; textbad; we\"ird name"},
    {"exists table \"nope\" of " DB, "False"},
    {"table \"t\" of " DB " as string", "t"},
    // Any schema object of that name is a table value; an index has no schema or columns.
    {"name of table \"idx_t_b\" of " DB, "idx_t_b"},
    {"schema of table \"idx_t_b\" of " DB " = \"\"", "True"},
    {"column type 0 of table \"idx_t_b\" of " DB, "evaluate: SQLite::Error"},
    {"indices of table \"t\" of " DB, "idx_t_b"},
    {"indices of table \"e\" of " DB, "<none>"},
    {"schema of table \"ml\" of " DB, "CREATE TABLE ml (x INTEGER,y TEXT)"},
    {"schema of table \"t\" of " DB, "CREATE TABLE t (a INTEGER, b TEXT, c, d BLOB)"},
    // Column types.
    {"column types of table \"t\" of " DB,
     "a: SQLITE_INTEGER; b: SQLITE_TEXT; c: SQLITE_NULL; d: SQLITE_BLOB"},
    {"column type 1 of table \"t\" of " DB, "b: SQLITE_TEXT"},
    {"column type \"d\" of table \"t\" of " DB, "d: SQLITE_BLOB"},
    {"column type \"nope\" of table \"t\" of " DB, "evaluate: SQLite::Error"},
    {"column type 0 of table \"e\" of " DB, "x: SQLITE_NULL"},
    {"exists column type \"x\" of table \"e\" of " DB, "False"},
    {"column types of table \"e\" of " DB, "x: SQLITE_NULL; y: SQLITE_NULL"},
    {"column type 9 of table \"t\" of " DB, "evaluate: SQLite::Error"},
    {"exists column type 4294967296 of table \"t\" of " DB, "False"},
    {"(name of it, type of it, integer of it, float of it, text of it, null of it, blob of it) "
     "of column type 1 of table \"t\" of " DB,
     "b, SQLITE_TEXT, False, False, True, False, False"},
    {"column type 0 of table \"we%22ird name\" of " DB, "x: SQLITE_INTEGER"},
    {"names of column types of table \"we%22ird name\" of " DB, "x"},
    // Statements, rows and columns.
    {"rows of statement \"select * from t\" of " DB, "1,\"a,b\",NULL,Blob"},
    {"rows of statement \"select v from big\" of " DB, "4294967297"},
    {"column 0 of rows of statement \"select v from big\" of " DB, "4294967297"},
    {"rows of statement \"select v from f\" of " DB, "2.500"},
    {"column \"v\" of rows of statement \"select v from f\" of " DB, "2.500"},
    {"columns 3 of rows of statement \"select * from t\" of " DB, "BLOB"},
    {"columns 2 of rows of statement \"select * from t\" of " DB, "NULL"},
    {"column \"b\" of rows of statement \"select * from t\" of " DB, "a,b"},
    {"exists column \"B\" of rows of statement \"select * from t\" of " DB, "False"},
    {"name of column 1 of rows of statement \"select * from t\" of " DB, "b"},
    {"type of column 2 of rows of statement \"select * from t\" of " DB, "c: SQLITE_NULL"},
    {"column 5 of rows of statement \"select a, b, c from t\" of " DB, "evaluate: SQLite::Error"},
    {"exists column 4294967296 of rows of statement \"select a, b, c from t\" of " DB, "False"},
    {"number of rows of statement \"select * from e\" of " DB, "0"},
    {"(number of rows of it, number of rows of it) of statement \"select * from t\" of " DB,
     "1, 1"},
    {"rows of statement \"select 1 union all select 2 union all select 3\" of " DB, "1; 2; 3"},
    // Text that is not UTF-8 fails the row, not the answer's bytes.
    {"rows of statement \"select v from textbad\" of " DB, "evaluate: CharacterSetResult"},
    {"column 0 of rows of statement \"select v from textbad\" of " DB,
     "evaluate: CharacterSetResult"},
    // Nothing is written, attached or made, not even temporarily.
    {"exists statement \"\" of " DB, "evaluate: SQLite::Error"},
    {"exists statement \"insert into t values (2, 'x', 0, 0)\" of " DB, "evaluate: SQLite::Error"},
    {"exists statement \"create temp table x (y)\" of " DB, "evaluate: SQLite::Error"},
    {"exists statement \"attach database '@/other' as other\" of " DB, "evaluate: SQLite::Error"},
    {"exists sqlite database of file \"@/not-a-database\"", "True"},
    {"tables of sqlite database of file \"@/not-a-database\"", "evaluate: SQLite::Error"},
    {"number of rows of statement \"select * from t\" of " DB, "1"},
};

// The test database beside a file that is no database.
class DatabaseFolder : public TestDatabase {
public:
    DatabaseFolder() { folder.WriteFile("not-a-database", std::string(2048, 'x')); }
    const std::string& Path() const { return Folder(); }
};

class SQLiteAnswers : public fileanswers::LocaleTable<DatabaseFolder> {};

TEST_P(SQLiteAnswers, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}

INSTANTIATE_TEST_SUITE_P(Databases, SQLiteAnswers, fileanswers::InEveryLocale(answers));

inspector_string Text(const char* text) {
    return AsPlainInspectorString(ConstData(std::string_view(text)));
}

std::string Bytes(const inspector_string& text) {
    return MakeString(text.Bytes());
}

TEST(SQLiteValues, StatementsThatWouldWriteFailBeforeTheyRun) {
    const TestDatabase database;
    const sqlite_db db(EncodingCast<UStringRef<UTF8>>(database.path.c_str()));
    try {
        Statement(Text("insert into t values (2, 'x', 0, 0)"), Of{}, db);
        ADD_FAILURE() << "no error";
    } catch (const SQLite::Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "attempt to write a readonly database (SQLite error 0-8)");
    }
    const sqlite_statement count = Statement(Text("select count(*) from t"), Of{}, db);
    EXPECT_EQ(Bytes(AsString(sqlite_row(count))), "1");
}

TEST(SQLiteValues, NoValueOutlivesWhatItReads) {
    const TestDatabase database;
    std::optional<sqlite_column> column;
    std::optional<sqlite_table> table;
    {
        const sqlite_db db(EncodingCast<UStringRef<UTF8>>(database.path.c_str()));
        const sqlite_statement statement = Statement(Text("select b from t"), Of{}, db);
        const sqlite_row row(statement);
        column.emplace(ColumnsInt(integer(0), Of{}, row));
        table.emplace(FindTable(Text("t"), Of{}, db));
    }
    EXPECT_EQ(Bytes(AsString(*column)), "a,b");
    EXPECT_EQ(Bytes(AsString(GetColumnTypeInt(integer(0), Of{}, *table))), "a: SQLITE_INTEGER");
}

TEST(SQLiteVocabulary, EveryRegistrationHasItsTypes) {
    using namespace corevocabulary;
    for (const char* type : {"sqlite database", "sqlite table", "sqlite column type",
                             "sqlite statement", "sqlite row", "sqlite column"})
        EXPECT_EQ(TypeNamed(type).Parent(), nullptr) << type;
    ExpectProperties({
        {"file", "sqlite database", "sqlite databases", "", "sqlite database", nullptr},
        {"sqlite database", "encoding", "encodings", "", "string", nullptr},
        {"", "sqlite version", "sqlite versions", "", "version", nullptr},
        {"sqlite table", "name", "names", "", "string", nullptr},
        {"sqlite table", "schema", "schemas", "", "string", nullptr},
        {"sqlite database", "table", "tables", "string", "sqlite table", nullptr},
        {"sqlite database", "table", "tables", "", "sqlite table", nullptr},
        {"sqlite table", "index", "indices", "", "string", nullptr},
        {"sqlite column type", "name", "names", "", "string", nullptr},
        {"sqlite column type", "type", "types", "", "string", nullptr},
        {"sqlite column type", "integer", "integers", "", "boolean", nullptr},
        {"sqlite column type", "float", "floats", "", "boolean", nullptr},
        {"sqlite column type", "text", "texts", "", "boolean", nullptr},
        {"sqlite column type", "null", "nulls", "", "boolean", nullptr},
        {"sqlite column type", "blob", "blobs", "", "boolean", nullptr},
        {"sqlite table", "column type", "column types", "integer", "sqlite column type", nullptr},
        {"sqlite table", "column type", "column types", "string", "sqlite column type", nullptr},
        {"sqlite table", "column type", "column types", "", "sqlite column type", nullptr},
        {"sqlite database", "statement", "statements", "string", "sqlite statement", nullptr},
        {"sqlite statement", "row", "rows", "", "sqlite row", nullptr},
        {"sqlite column", "name", "names", "", "string", nullptr},
        {"sqlite row", "column", "columns", "integer", "sqlite column", nullptr},
        {"sqlite row", "column", "columns", "string", "sqlite column", nullptr},
        {"sqlite column", "type", "types", "", "sqlite column type", nullptr},
    });
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectCasts({
        {"sqlite database", "string", "string", parameters},
        {"sqlite table", "string", "string", parameters},
        {"sqlite column type", "string", "string", parameters},
        {"sqlite row", "string", "string", parameters},
        {"sqlite column", "string", "string", parameters},
    });
    EXPECT_ANY_THROW(CastOf("sqlite statement", "string"));
}

} // namespace
