#include "odbc/export.h"

#include <iostream>
#include <span>

#include "model/atomwriter.h"
#include "model/ground.h"
#include "model/interpretation.h"
#include "odbc/connection.h"
#include "odbc/directives.h"

namespace {

using Row = std::vector<TERM>;

// The rows of a predicate, in the order of ExportSources, each as the answer
// shows its atom.
std::vector<Row> collectRows(const std::string& predicate, const ExportSources& sources) {
    std::vector<Row> rows;
    if (predicate.empty()) {
        if (sources.queryAnswers) rows = *sources.queryAnswers;
        return rows;
    }
    long found = PREDICATES::find(predicate);
    if (found < 0) return rows;
    const uint32_t p = (uint32_t)found;
    AtomsShownWithoutObject shown;
    auto add = [&](std::span<const TERM> arguments) {
        if (sources.withoutObject) {
            std::optional<std::span<const TERM>> shownArguments = shown.show(p, arguments);
            if (!shownArguments) return;
            arguments = *shownArguments;
        }
        rows.emplace_back(arguments.begin(), arguments.end());
    };
    if (const INTERPRETATION* model = sources.model)
        for (uint32_t a = 0; a < model->value.size() && a < groundAtoms.size(); ++a)
            if (model->isTrue(a) && !groundAtoms.isAggregate(a) && groundAtoms.predicate(a) == p)
                add(groundAtoms.arguments(a));
    for (const ATOMSTORE* store : {sources.facts, sources.derivedTrue})
        if (store)
            for (const ATOM& atom : store->predicateRange(p)) add(atom.arguments);
    return rows;
}

// "CREATE TABLE t (a1 VARCHAR(255),a2 INTEGER)": a column per argument of
// the first row, an integer column where it holds an integer. The column
// types of the new table go into `types`.
std::string createTableStatement(const std::string& table, const Row& first,
                                 std::vector<SQLSMALLINT>* types) {
    std::string sql = "CREATE TABLE " + table + " (";
    types->clear();
    for (size_t j = 0; j < first.size(); ++j) {
        bool integer = first[j].type == TERM_INTEGER;
        sql += "a" + std::to_string(j + 1) + (integer ? " INTEGER" : " VARCHAR(255)");
        sql += j + 1 < first.size() ? "," : ")";
        types->push_back(integer ? SQL_INTEGER : SQL_VARCHAR);
    }
    return sql;
}

// The parameter values of one row: an integer goes to a numeric column as an
// integer, everything else as text.
struct RowParameters {
    std::vector<std::string> texts;
    std::vector<SQLINTEGER> integers;
    std::vector<SQLLEN> indicators;

    SQLRETURN bind(SQLHSTMT statement, const Row& row, const std::vector<SQLSMALLINT>& types) {
        size_t n = row.size();
        texts.assign(n, std::string());
        integers.assign(n, 0);
        indicators.assign(n, 0);
        for (size_t j = 0; j < n; ++j) {
            TERM term = row[j];
            SqlTypeGroup group = j < types.size() ? odbcTypeGroup(types[j]) : SqlTypeGroup::OTHER;
            bool numericColumn = group == SqlTypeGroup::FLOATING || group == SqlTypeGroup::INTEGER;
            SQLRETURN code;
            if (term.type == TERM_INTEGER && numericColumn) {
                integers[j] = term.number();
                code = SQLBindParameter(statement, (SQLUSMALLINT)(j + 1), SQL_PARAM_INPUT, SQL_C_SLONG,
                                        SQL_INTEGER, 0, 0, &integers[j], 0, &indicators[j]);
            } else {
                texts[j] = term.type == TERM_INTEGER ? std::to_string(term.number())
                           : term.type == TERM_CONSTANT
                               ? exportedConstantText(CONSTANTS::name((unsigned)term.value))
                               : std::string();
                indicators[j] = (SQLLEN)texts[j].size();
                code = SQLBindParameter(statement, (SQLUSMALLINT)(j + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                        SQL_VARCHAR, texts[j].empty() ? 1 : texts[j].size(), 0,
                                        texts[j].data(), (SQLLEN)texts[j].size(), &indicators[j]);
            }
            if (!odbcSucceeded(code)) return code;
        }
        return SQL_SUCCESS;
    }
};

// Prepares the INSERT once and runs it for every row with its bound values.
bool insertRows(const std::string& table, const std::vector<Row>& rows,
                const std::vector<SQLSMALLINT>& types) {
    SQLHSTMT insert = SQL_NULL_HSTMT;
    if (!odbcPrepare(odbcFormatValues("INSERT INTO " + table + " VALUES( ", types.size()), &insert))
        return false;
    RowParameters parameters;
    for (const Row& row : rows) {
        SQLRETURN code = parameters.bind(insert, row, types);
        if (odbcSucceeded(code)) code = SQLExecute(insert);
        if (!odbcSucceeded(code)) {
            odbcReportError("Insert", code, SQL_HANDLE_STMT, insert, "INSERT");
            odbcFreeStatement(&insert);
            odbcDisconnect();
            return false;
        }
    }
    odbcFreeStatement(&insert);
    return true;
}

// Runs a statement that returns no rows and frees its handle.
bool runStatement(const std::string& sql) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!odbcExecute(sql, &statement)) return false;
    odbcFreeStatement(&statement);
    return true;
}

}  // namespace

std::optional<std::string> replaceCondition(std::string_view clause) {
    size_t start = clause.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view rest = clause.substr(start);
    if (rest.rfind("REPLACE", 0) != 0) return std::nullopt;
    rest.remove_prefix(7);
    if (!rest.empty() && rest[0] != ' ') return std::nullopt;
    return std::string(rest);
}

std::string odbcFormatValues(const std::string& statement, size_t count) {
    std::string sql = statement;
    for (size_t j = 0; j < count; ++j) sql += j + 1 < count ? "?, " : "?)";
    return sql;
}

std::string exportedConstantText(const std::string& name) {
    if (name.find('"') == std::string::npos || name.size() < 2) return name;
    return name.substr(1, name.size() - 2);
}

bool odbcExportPredicate(const std::string& predicate, const std::string& table,
                         const std::optional<std::string>& deleteCondition, const ExportSources& sources) {
    std::vector<Row> rows = collectRows(predicate, sources);
    // A table needs a column: a predicate without arguments has nothing to write.
    size_t arity = rows.empty() ? 0 : rows.front().size();
    if (arity == 0) {
        odbcDisconnect();
        return false;
    }
    int status = 0;
    std::vector<SQLSMALLINT> types;
    if (!odbcCheckTable(table, (int)arity, &status, &types)) return false;
    if (status == -1) {
        std::cerr << "\nWARNING: table " << table << " exists but with different arity.\n";
        odbcDisconnect();
        return false;
    }
    if (!odbcBeginTransaction()) return false;
    // A table that does not exist yet has no rows to delete.
    if (deleteCondition && status == 1 && !runStatement("DELETE FROM " + table + *deleteCondition)) {
        std::cerr << "Error during ODBC deletion.\n";
        return false;
    }
    if (status == 0 && !runStatement(createTableStatement(table, rows.front(), &types))) return false;
    if (!insertRows(table, rows, types) || !odbcCommit()) return false;
    odbcDisconnect();
    return true;
}

bool ODBCDIRECTIVE::exportRelation(const ExportSources& sources) const {
    if (!odbcConnect(dataSource, user, password)) {
        std::cerr << "Error during ODBC connect.\n";
        return false;
    }
    std::optional<std::string> deleteCondition;
    if (!typesOrReplace.empty()) {
        deleteCondition = replaceCondition(typesOrReplace);
        if (!deleteCondition) {
            std::cerr << "ODBC: error in the writing of REPLACE.\n";
            odbcDisconnect();
            std::cerr << "Error during ODBC export.\n";
            return false;
        }
    }
    if (odbcExportPredicate(predicate, queryOrTable, deleteCondition, sources)) return true;
    std::cerr << "Error during ODBC export.\n";
    return false;
}

bool odbcExportAll(const ExportSources& sources) {
    bool allWritten = true;
    for (const ODBCDIRECTIVE& directive : exportDirectives)
        if (!directive.exportRelation(sources)) allWritten = false;
    return allWritten;
}
