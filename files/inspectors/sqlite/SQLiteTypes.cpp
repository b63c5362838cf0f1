// The registrations of the SQLite inspectors, one group per value type in the order the types
// build on each other: databases, tables, column types, statements, rows and columns.
#include "files/inspectors/sqlite/SQLiteInspectors.h"

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"

namespace {

using FC = FingerprintingChoice;

template <class T>
using StringCast = Cast<T, inspector_string>;
using Question = boolean (*)(Of, const sqlite_column_type&);

// Databases.
const Type<sqlite_db, FC::notFingerprinted> databaseType;
const Prop sqliteDatabase("sqlite database", "sqlite databases", &SQLiteDBFromFile);
const StringCast<sqlite_db> databaseAsString("string", &AsString, DependsOnlyOnParameters);
const Prop encodingOfDatabase("encoding", "encodings", &ShowEncoding);
const Prop sqliteVersion("sqlite version", "sqlite versions", &SQLVersionOfWorld);

// Tables.
const Type<sqlite_table, FC::notFingerprinted> tableType;
const StringCast<sqlite_table> tableAsString("string", &AsString, DependsOnlyOnParameters);
const Prop nameOfTable("name", "names", &NameOfTable);
const Prop schema("schema", "schemas", &Schema);
const Prop table("table", "tables", &FindTable);
const IteratedPropertyOfObject<sqlite_table_iterator, sqlite_table, sqlite_db>
    tables("table", "tables", &sqlite_table_iterator::Start, &sqlite_table_iterator::Finished,
           &sqlite_table_iterator::Next);
const IteratedPropertyOfObject<sqlite_index_iterator, inspector_string, sqlite_table>
    indices("index", "indices", &sqlite_index_iterator::Start, &sqlite_index_iterator::Finished,
            &sqlite_index_iterator::Next);

// Column types.
const Type<sqlite_column_type, FC::notFingerprinted> columnTypeType;
const StringCast<sqlite_column_type> columnTypeAsString("string", &AsString,
                                                        DependsOnlyOnParameters);
const Prop nameOfColumnType("name", "names", &GetName);
const Prop typeOfColumnType("type", "types", &GetType);
const Prop isInteger("integer", "integers", Question(&AskInteger));
const Prop isFloat("float", "floats", Question(&AskFloat));
const Prop isText("text", "texts", Question(&AskText));
const Prop isNull("null", "nulls", Question(&AskNull));
const Prop isBlob("blob", "blobs", Question(&AskBlob));
const Prop columnTypeByNumber("column type", "column types", &GetColumnTypeInt);
const Prop columnTypeByName("column type", "column types", &GetColumnTypeString);
const IteratedPropertyOfObject<sqlite_column_type_iterator, sqlite_column_type, sqlite_table>
    columnTypes("column type", "column types", &sqlite_column_type_iterator::Start,
                &sqlite_column_type_iterator::Finished, &sqlite_column_type_iterator::Next);

// Statements and rows.
const Type<sqlite_statement, FC::notFingerprinted> statementType;
const Prop statement("statement", "statements", &Statement);
const Type<sqlite_row, FC::notFingerprinted> rowType;
const StringCast<sqlite_row> rowAsString("string", &AsString, DependsOnlyOnParameters);
const IteratedPropertyOfObject<sqlite_row_iterator, sqlite_row, sqlite_statement>
    rows("row", "rows", &sqlite_row_iterator::Start, &sqlite_row_iterator::Finished,
         &sqlite_row_iterator::Next);

// Columns.
const Type<sqlite_column, FC::notFingerprinted> columnType;
const StringCast<sqlite_column> columnAsString("string", &AsString, DependsOnlyOnParameters);
const Prop nameOfColumn("name", "names", &StringName);
const Prop columnByNumber("column", "columns", &ColumnsInt);
const Prop columnByName("column", "columns", &Column);
const Prop typeOfColumn("type", "types", &findType);

} // namespace
