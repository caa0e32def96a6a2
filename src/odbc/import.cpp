/*
 * Turns the result rows of SQL queries into atoms of the program. The directives run in stored
 * order, and neighbours with the same login share one connection. Each query runs on the shared
 * statement with its columns bound to buffers; every fetched row is converted value by value into
 * the one tuple under construction, which is then stored under the directive's predicate. Terms
 * must therefore be added in column order, and a tuple stored before the next row begins. The
 * first failure ends the whole import.
 */
#include "odbc/import.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>

#include "model/atom.h"
#include "model/atomstore.h"
#include "model/rule.h"
#include "odbc/connection.h"
#include "odbc/directives.h"

namespace {

constexpr int64_t LARGEST_UNSIGNED = 2147483647;
// A text value arrives in a buffer of this size: at most 1001 characters.
constexpr size_t TEXT_BUFFER = 1002;

// The terms stay here after their tuple is stored; only the flag tells whether they belong to a
// tuple still being built, and the next addTerm clears them when it is false.
std::vector<TERM> currentTuple;
bool tupleInProgress = false;

void addTerm(TERM term) {
    if (!tupleInProgress) currentTuple.clear();
    tupleInProgress = true;
    currentTuple.push_back(term);
}

size_t withoutTrailingBlanks(const char* text, size_t length) {
    while (length > 0 && text[length - 1] == ' ') --length;
    return length;
}

enum class FetchAs { TEXT, INTEGER, REAL };

// One bound result column: its name and SQL type, how it converts and its
// buffers.
struct ImportColumn {
    std::string name;
    SQLSMALLINT sqlType = 0;
    ImportType type = IMPORT_BY_SQL_TYPE;
    FetchAs fetch = FetchAs::TEXT;
    std::vector<char> text;
    int64_t integer = 0;
    double real = 0;
    // Written by the driver at each fetch: the length in bytes, or a negative code such as
    // SQL_NULL_DATA or SQL_NO_TOTAL.
    SQLLEN indicator = 0;

    // The length of a fetched text, never past the buffer: a longer value is
    // cut, and the driver may not know the whole length (SQL_NO_TOTAL).
    size_t textLength() const {
        // One byte belongs to the terminator. An indicator of 5000 or SQL_NO_TOTAL leaves the
        // limit at 1001, one of 3 lowers it to 3, and strnlen stops earlier at a zero byte.
        size_t limit = TEXT_BUFFER - 1;
        if (indicator >= 0 && (size_t)indicator < limit) limit = (size_t)indicator;
        return strnlen(text.data(), limit);
    }

    // A quoted constant has no escape, so a double quote cannot be inside one.
    bool holdsTextNoQuotedConstantCanHold() const {
        // After a NULL the buffer may still hold an earlier row's text, hence the test of the
        // indicator before the search.
        return type == IMPORT_Q_CONST && fetch == FetchAs::TEXT && indicator != SQL_NULL_DATA &&
               std::memchr(text.data(), '"', textLength()) != nullptr;
    }
};

// Decides how a column is fetched from its SQL type and its type code; a
// column without a code takes the one its type group implies.
bool chooseFetch(ImportColumn& column) {
    // Computed before the defaults are filled in, so a column without a code counts as numeric: a
    // DECIMAL column then gets IMPORT_UR_INT and is fetched as a double, while with IMPORT_CONST
    // it arrives as the driver's text.
    bool numeric = column.type != IMPORT_CONST && column.type != IMPORT_Q_CONST;
    switch (odbcTypeGroup(column.sqlType)) {
        case SqlTypeGroup::CHARACTER:
            if (column.type == IMPORT_BY_SQL_TYPE) column.type = IMPORT_Q_CONST;
            // A numeric code is accepted here too; addValue then parses the text.
            column.fetch = FetchAs::TEXT;
            return true;
        case SqlTypeGroup::FLOATING:
            if (column.type == IMPORT_BY_SQL_TYPE) column.type = IMPORT_UR_INT;
            column.fetch = numeric ? FetchAs::REAL : FetchAs::TEXT;
            return true;
        case SqlTypeGroup::INTEGER:
            if (column.type == IMPORT_BY_SQL_TYPE) column.type = IMPORT_U_INT;
            column.fetch = numeric ? FetchAs::INTEGER : FetchAs::TEXT;
            return true;
        case SqlTypeGroup::OTHER:
            return false;
    }
    return false;
}

// The driver keeps the addresses given here and writes through them at every SQLFetch, so a column
// must not move or be destroyed while it is bound.
SQLRETURN bindColumn(SQLHSTMT statement, SQLUSMALLINT number, ImportColumn& column) {
    switch (column.fetch) {
        case FetchAs::TEXT:
            column.text.assign(TEXT_BUFFER, '\0');
            return SQLBindCol(statement, number, SQL_C_CHAR, column.text.data(), TEXT_BUFFER,
                              &column.indicator);
        case FetchAs::INTEGER:
            return SQLBindCol(statement, number, SQL_C_SBIGINT, &column.integer, 0, &column.indicator);
        case FetchAs::REAL:
            return SQLBindCol(statement, number, SQL_C_DOUBLE, &column.real, 0, &column.indicator);
    }
    return SQL_ERROR;
}

// Narrower than SqlTypeGroup::CHARACTER: a DATE is fetched as text too, but its leading year must
// not pass for a number, so a numeric code on such a column fails the conversion.
bool isCharacterText(SQLSMALLINT sqlType) {
    return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR;
}

// Appends the term of one fetched value; false when it does not convert.
bool addValue(const ImportColumn& column) {
    // A NULL becomes the quoted constant "null" under every type code, the same term that the text
    // null gives in a Q_CONST column. It is tested first because the buffers hold no value for it.
    if (column.indicator == SQL_NULL_DATA) {
        odbcAddStringTerm("null", 4);
        return true;
    }
    std::optional<int32_t> number;
    switch (column.fetch) {
        case FetchAs::TEXT: {
            size_t length = column.textLength();
            if (column.type == IMPORT_CONST) {
                // CHAR columns are padded with blanks, which would otherwise make different
                // constants of equal names.
                length = withoutTrailingBlanks(column.text.data(), length);
                addTerm(TERM::constant(CONSTANTS::add(std::string_view(column.text.data(), length))));
                return true;
            }
            if (column.type == IMPORT_Q_CONST) {
                odbcAddStringTerm(column.text.data(), length);
                return true;
            }
            if (isCharacterText(column.sqlType))
                number = unsignedFromText(std::string_view(column.text.data(), length));
            break;
        }
        case FetchAs::INTEGER:
            number = unsignedFromInteger(column.integer);
            break;
        case FetchAs::REAL:
            number = unsignedFromDouble(column.real, column.type);
            break;
    }
    if (!number) return false;
    odbcAddIntegerTerm(*number);
    return true;
}

// Fails the import: the statement and the connection are closed.
bool failImport(const char* message) {
    // The message is null where the caller has already printed one, or where the closing line of
    // odbcImportAll is the only report.
    if (message) std::cerr << message << "\n";
    odbcDisconnect();
    return false;
}

bool sameLogin(const ODBCDIRECTIVE& a, const ODBCDIRECTIVE& b) {
    return a.dataSource == b.dataSource && a.user == b.user && a.password == b.password;
}

}  // namespace

void odbcAddIntegerTerm(int32_t value) {
    addTerm(TERM::integer(value));
}

void odbcAddStringTerm(const char* text, size_t length) {
    // The text ends at the first zero byte and then loses its trailing blanks, so "ab  " with
    // length 4 is stored as ab between two quotes.
    length = withoutTrailingBlanks(text, strnlen(text, length));
    std::string quoted;
    quoted.reserve(length + 2);
    quoted += '"';
    quoted.append(text, length);
    quoted += '"';
    addTerm(TERM::constant(CONSTANTS::add(quoted)));
}

void odbcStoreTuple(const std::string& predicate) {
    // A row that added no term stores nothing.
    if (!tupleInProgress) return;
    tupleInProgress = false;
    ATOM atom(predicate, currentTuple, KIND_OPEN);
    // The first tuple of an open predicate makes it EDB. For a predicate of any other kind than
    // these two the atom becomes the head of a new rule in IDB instead of a stored fact.
    switch (PREDICATES::kind(atom.predicate)) {
        case KIND_OPEN:
            PREDICATES::setKind(atom.predicate, KIND_EDB);
            EDB.add(std::move(atom));
            break;
        case KIND_EDB:
            EDB.add(std::move(atom));
            break;
        default:
            PREDICATES::setKind(atom.predicate, KIND_IDB);
            IDB.emplace_back().head.push_back(std::move(atom));
    }
}

// Compares six characters after leading blanks and tabs, ignoring case; what follows them is not
// examined. The size test keeps the loop inside the query.
bool beginsWithSelect(std::string_view query) {
    size_t start = query.find_first_not_of(" \t");
    if (start == std::string_view::npos || query.size() - start < 6) return false;
    for (size_t i = 0; i < 6; ++i)
        if (std::toupper((unsigned char)query[start + i]) != "SELECT"[i]) return false;
    return true;
}

// Splits at commas and matches each piece by its beginning, so blanks after a name do no harm:
// "u_int , Q_const" gives IMPORT_U_INT, IMPORT_Q_CONST. No name begins with another, so their
// order in the table does not matter. One unknown or empty piece rejects the whole list.
std::optional<std::vector<ImportType>> parseImportTypes(std::string_view list) {
    static const std::pair<const char*, ImportType> names[] = {{"UT_INT", IMPORT_UT_INT},
                                                               {"CONST", IMPORT_CONST},
                                                               {"Q_CONST", IMPORT_Q_CONST},
                                                               {"UR_INT", IMPORT_UR_INT},
                                                               {"U_INT", IMPORT_U_INT}};
    std::vector<ImportType> types;
    size_t start = 0;
    while (true) {
        size_t comma = list.find(',', start);
        std::string piece(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // In a piece of blanks nothing is found, and erasing up to npos empties it, so it matches
        // no name.
        piece.erase(0, piece.find_first_not_of(" \t"));
        for (char& c : piece) c = (char)std::toupper((unsigned char)c);
        bool known = false;
        for (const auto& [name, type] : names)
            if (piece.rfind(name, 0) == 0) {
                types.push_back(type);
                known = true;
                break;
            }
        if (!known) return std::nullopt;
        if (comma == std::string_view::npos) return types;
        start = comma + 1;
    }
}

// Reads leading white space, a sign and digits, and ignores the rest: "12abc" gives 12, and a text
// without digits gives 0.
std::optional<int32_t> unsignedFromText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace((unsigned char)text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit((unsigned char)text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after every digit, so the value never exceeds 21474836479 and a long run of
        // digits cannot overflow the 64 bits.
        if (value > LARGEST_UNSIGNED) return std::nullopt;
    }
    // "-0" is still accepted as 0.
    if (negative && value != 0) return std::nullopt;
    return (int32_t)value;
}

std::optional<int32_t> unsignedFromInteger(int64_t value) {
    if (value < 0 || value > LARGEST_UNSIGNED) return std::nullopt;
    return (int32_t)value;
}

std::optional<int32_t> unsignedFromDouble(double value, ImportType type) {
    if (!(value >= 0)) return std::nullopt;  // negative, or not a number
    // 2.5 becomes 3 with IMPORT_UR_INT and 2 with any other code.
    double whole = type == IMPORT_UR_INT ? std::trunc(value + 0.5) : std::floor(value);
    // Must precede the cast, which is undefined for a double outside the int32_t range; infinity
    // is refused here as well.
    if (whole > (double)LARGEST_UNSIGNED) return std::nullopt;
    return (int32_t)whole;
}

// Runs the query on the shared statement, binds every column by its type
// code and SQL type, and stores one tuple per fetched row. Every failure
// closes the connection.
bool ODBCDIRECTIVE::importRelation() const {
    if (!beginsWithSelect(queryOrTable)) return failImport("ODBC: error in the writing of SELECT.");
    // Releases the handle of an earlier query before odbcExecute puts a new one in its place.
    odbcFreeStatement(&odbcStatement);
    if (!odbcExecute(queryOrTable, &odbcStatement)) return false;
    SQLSMALLINT count = 0;
    if (!getNumberOfColumns(odbcStatement, &count)) return false;
    // Sized once and for all: the driver will hold addresses into these elements, so the vector
    // must not grow after the binding.
    std::vector<ImportColumn> columns(count);
    if (!typesOrReplace.empty()) {
        std::optional<std::vector<ImportType>> types = parseImportTypes(typesOrReplace);
        if (!types) return failImport("ODBC error in type statement.");
        // A type list has to name every result column, no more and no fewer.
        if (types->size() != columns.size()) return failImport(nullptr);
        for (size_t c = 0; c < columns.size(); ++c) columns[c].type = (*types)[c];
    }
    for (SQLUSMALLINT c = 1; c <= (SQLUSMALLINT)count; ++c) {
        SQLCHAR name[1001] = "";
        SQLSMALLINT nameUsed = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(odbcStatement, c, name, sizeof name, &nameUsed, &columns[c - 1].sqlType, &size,
                       &digits, &nullable);
        columns[c - 1].name = (const char*)name;
    }
    for (SQLUSMALLINT c = 1; c <= (SQLUSMALLINT)count; ++c) {
        ImportColumn& column = columns[c - 1];
        if (!chooseFetch(column)) {
            std::cerr << "Type not supported (" << column.sqlType << ")\n";
            return failImport(nullptr);
        }
        SQLRETURN code = bindColumn(odbcStatement, c, column);
        if (!odbcSucceeded(code)) {
            odbcReportError("type column", code, SQL_HANDLE_STMT, odbcStatement, "SELECT");
            return failImport(nullptr);
        }
    }
    // The row number, from 1, serves only the message below.
    for (size_t row = 1;; ++row) {
        SQLRETURN code = SQLFetch(odbcStatement);
        if (code == SQL_NO_DATA) break;
        if (!odbcSucceeded(code)) {
            odbcReportError("SQLFetch", code, SQL_HANDLE_STMT, odbcStatement, "SELECT");
            return failImport(nullptr);
        }
        for (size_t c = 0; c < columns.size(); ++c) {
            // Checked before the conversion, because odbcAddStringTerm puts the quotes around the
            // text without looking inside it.
            if (columns[c].holdsTextNoQuotedConstantCanHold()) {
                std::cerr << "ODBC: the text in column " << c + 1 << " (" << columns[c].name << ") of row "
                          << row << " holds a double quote, which a quoted constant cannot hold.\n";
                return failImport(nullptr);
            }
            if (!addValue(columns[c])) return failImport("Error in conversion type.");
        }
        odbcStoreTuple(predicate);
    }
    // The column buffers go now, so the statement must not keep them bound.
    odbcFreeStatement(&odbcStatement);
    return true;
}

bool odbcImportAll() {
    const ODBCDIRECTIVE* previous = nullptr;
    for (const ODBCDIRECTIVE& directive : importDirectives) {
        // The stored order groups directives by data source only, so a change of user or password
        // within a group still opens a new connection.
        if (!previous || !sameLogin(*previous, directive)) {
            if (!odbcConnect(directive.dataSource, directive.user, directive.password)) {
                std::cerr << "Error during ODBC connect.\n";
                return false;
            }
        }
        // The failed import has already closed the connection; tuples stored before the failure
        // are not taken back.
        if (!directive.importRelation()) {
            std::cerr << "Error during ODBC Import.\n";
            return false;
        }
        previous = &directive;
    }
    odbcDisconnect();
    return true;
}
