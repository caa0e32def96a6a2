// The "#import" directives: each runs its SELECT on its data source before
// grounding and turns every result row into a fact of its predicate.
//
//   odbcImportAll        all directives in list order; false after printing
//                        "Error during ODBC connect." or "Error during ODBC
//                        Import." (the caller ends the run)
//   odbcAddIntegerTerm, odbcAddStringTerm, odbcStoreTuple
//                        build the current row's tuple and store it
//   the conversions      the type list, the SELECT check and the number
//                        conversions, shared with the tests
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a result column becomes a term; the numbers are those of the type list.
enum ImportType {
    IMPORT_U_INT = 0,       // unsigned integer
    IMPORT_UT_INT = 1,      // unsigned integer, truncated
    IMPORT_UR_INT = 2,      // unsigned integer, rounded
    IMPORT_CONST = 3,       // symbolic constant, the text unchanged
    IMPORT_Q_CONST = 4,     // quoted constant
    IMPORT_BY_SQL_TYPE = 5  // no type list: decided by the column's SQL type
};

bool odbcImportAll();

void odbcAddIntegerTerm(int32_t value);
// The text cut at `length`, without trailing blanks, in double quotes.
void odbcAddStringTerm(const char* text, size_t length);
// The current tuple becomes a fact of `predicate`: an EDB fact, or a bodiless
// rule when the predicate is defined by rules. Nothing without a tuple.
void odbcStoreTuple(const std::string& predicate);

// After leading blanks, "SELECT" in any case.
bool beginsWithSelect(std::string_view query);
// The codes of a type list ("U_INT, CONST"); each piece, without leading
// blanks and in upper case, takes the first of UT_INT, CONST, Q_CONST,
// UR_INT, U_INT that it begins with. Empty when a piece matches none.
std::optional<std::vector<ImportType>> parseImportTypes(std::string_view list);

// Number conversions of a column value into an unsigned 32-bit integer; empty
// when the value is negative or above 2147483647, which would lose its sign.
// Text: leading white space, an optional sign, the digits up to the first
// other character (none give 0).
std::optional<int32_t> unsignedFromText(std::string_view text);
std::optional<int32_t> unsignedFromInteger(int64_t value);
// U_INT and UT_INT take the largest integer not above the value, UR_INT
// rounds half up.
std::optional<int32_t> unsignedFromDouble(double value, ImportType type);
