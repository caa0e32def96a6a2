// The "#export" and "#exportQueryResult" directives: after the first printed
// answer, the rows of a predicate (or of a non-ground query's answers) are
// written into a table, which is created when it does not exist.
//
// Each directive runs in one transaction: the rows are collected and the table
// checked first; then the optional DELETE, the CREATE TABLE and the INSERTs
// run, and the whole is committed at the end or rolled back on any failure, so
// a failed export leaves the table as it was. Values reach the database only
// as bound parameters, never as SQL text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/atomstore.h"
#include "model/names.h"

struct INTERPRETATION;

// Where the rows come from, in this order: the true ground atoms of the
// answer set, the facts, the atoms grounding derived true. `queryAnswers`
// holds the answers of a non-ground query as printed, one term per variable;
// "#exportQueryResult" writes those, and without them it has nothing to write.
struct ExportSources {
    const INTERPRETATION* model = nullptr;
    const ATOMSTORE* facts = nullptr;  // none with -nofacts
    const ATOMSTORE* derivedTrue = nullptr;
    const std::vector<std::vector<TERM>>* queryAnswers = nullptr;
    // Objects are present: rows are written as the answer shows the atoms,
    // without the object argument, and an atom of several objects once.
    bool withoutObject = false;
};

// Runs every export directive in order; false when one of them failed (each
// failure is reported and the next directive still runs).
bool odbcExportAll(const ExportSources& sources);

// Writes the rows of `predicate` ("" for the query answers) into `table` on
// the open connection, deleting first with `deleteCondition` when given ("" or
// a condition that begins with a blank) when the table exists; closes the
// connection in every case.
bool odbcExportPredicate(const std::string& predicate, const std::string& table,
                         const std::optional<std::string>& deleteCondition, const ExportSources& sources);

// The condition of a replace clause: after leading blanks the word REPLACE,
// then nothing or a blank and the condition (returned with its blank). Empty
// for any other clause.
std::optional<std::string> replaceCondition(std::string_view clause);

// "INSERT INTO t VALUES( " followed by one parameter marker per column: "?, ?)".
std::string odbcFormatValues(const std::string& statement, size_t count);
// The text a symbolic constant is written as: a quoted constant without its
// quotes, any other name unchanged.
std::string_view exportedConstantText(std::string_view name);
