#include "odbc/export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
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

// Rows go to the database in batches of at most this many rows (fewer when
// the driver takes fewer), one SQLExecute each, with their texts in at most
// BATCH_TEXT_BYTES.
constexpr size_t BATCH_ROWS = 1000;
constexpr size_t BATCH_TEXT_BYTES = size_t(1) << 20;

// The text a value is written as where it is not bound as an integer;
// `digits` holds an integer's decimal form.
std::string_view valueText(TERM term, std::array<char, 16>& digits) {
    if (term.type == TERM_INTEGER) {
        std::to_chars_result written =
            std::to_chars(digits.data(), digits.data() + digits.size(), term.number());
        return std::string_view(digits.data(), (size_t)(written.ptr - digits.data()));
    }
    if (term.type == TERM_CONSTANT) return exportedConstantText(CONSTANTS::name((unsigned)term.value));
    return {};
}

// Basic idea: the INSERT is prepared once and runs on arrays of parameters
// (column-wise binding, SQL_ATTR_PARAMSET_SIZE), one SQLExecute per batch of
// rows instead of one per row. An integer goes to a numeric column as an
// integer, everything else as text; so that one binding serves a whole batch,
// a batch holds only rows whose columns bind alike, and it ends at the first
// row that binds otherwise. Each text column has a fixed width per batch (its
// longest text), and BATCH_TEXT_BYTES bounds rows times widths. A driver may
// report a batch with failed rows as a success with information, so a batch
// fails when a row's status says so or fewer rows than sent were processed
// (a driver that fills no statuses, as the SQLite one, leaves them unused).
class BatchedInsert {
  public:
    BatchedInsert(SQLHSTMT statement, const std::vector<SQLSMALLINT>& types)
        : statement(statement), numericColumn(types.size()) {
        for (size_t j = 0; j < types.size(); ++j) {
            SqlTypeGroup group = odbcTypeGroup(types[j]);
            numericColumn[j] = group == SqlTypeGroup::FLOATING || group == SqlTypeGroup::INTEGER;
        }
        // A driver without parameter arrays keeps or lowers the size asked for.
        SQLULEN supported = 1;
        if (odbcSucceeded(SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)BATCH_ROWS, 0)))
            SQLGetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, &supported, 0, nullptr);
        batchRows = std::clamp<size_t>(supported, 1, BATCH_ROWS);
        size_t n = types.size();
        integerColumn.assign(n, false);
        width.assign(n, 1);
        texts.resize(n);
        integers.resize(n);
        indicators.resize(n);
    }

    // Writes every row; on a failure reports it and returns false.
    bool write(const std::vector<Row>& rows) {
        for (size_t begin = 0; begin < rows.size();) {
            size_t end = batchEnd(rows, begin);
            SQLRETURN code = fill(rows, begin, end);
            if (odbcSucceeded(code)) code = execute(end - begin);
            if (!odbcSucceeded(code)) {
                odbcReportError("Insert", code, SQL_HANDLE_STMT, statement, "INSERT");
                return false;
            }
            begin = end;
        }
        return true;
    }

  private:
    SQLHSTMT statement;
    size_t batchRows = 1;
    std::vector<bool> numericColumn;  // by the table's column types
    std::vector<bool> integerColumn;  // bound as integers in the current batch
    std::vector<size_t> width;        // bytes per row of a text column, the terminator included
    std::vector<std::vector<char>> texts;
    std::vector<std::vector<SQLINTEGER>> integers;
    std::vector<std::vector<SQLLEN>> indicators;
    std::vector<SQLUSMALLINT> rowStatus;
    SQLULEN rowsProcessed = 0;
    std::array<char, 16> digits{};

    bool bindsAsInteger(const Row& row, size_t j) const {
        return j < numericColumn.size() && numericColumn[j] && row[j].type == TERM_INTEGER;
    }

    // The end of the batch that begins at `begin`; sets the bindings and widths.
    size_t batchEnd(const std::vector<Row>& rows, size_t begin) {
        const size_t n = integerColumn.size();
        for (size_t j = 0; j < n; ++j) {
            integerColumn[j] = bindsAsInteger(rows[begin], j);
            width[j] = 1;
        }
        size_t end = begin;
        for (; end < rows.size() && end - begin < batchRows; ++end) {
            const Row& row = rows[end];
            size_t rowBytes = 0;
            bool alike = true;
            for (size_t j = 0; j < n && alike; ++j) {
                alike = bindsAsInteger(row, j) == integerColumn[j];
                if (!integerColumn[j]) rowBytes += std::max(width[j], valueText(row[j], digits).size() + 1);
            }
            if (end > begin && (!alike || (end - begin + 1) * rowBytes > BATCH_TEXT_BYTES)) break;
            for (size_t j = 0; j < n; ++j)
                if (!integerColumn[j]) width[j] = std::max(width[j], valueText(row[j], digits).size() + 1);
        }
        return end;
    }

    // Copies the batch's values into the arrays and binds them.
    SQLRETURN fill(const std::vector<Row>& rows, size_t begin, size_t end) {
        const size_t count = end - begin;
        for (size_t j = 0; j < integerColumn.size(); ++j) {
            indicators[j].assign(count, 0);
            SQLRETURN code;
            if (integerColumn[j]) {
                integers[j].resize(count);
                for (size_t r = 0; r < count; ++r) integers[j][r] = rows[begin + r][j].number();
                code = SQLBindParameter(statement, (SQLUSMALLINT)(j + 1), SQL_PARAM_INPUT, SQL_C_SLONG,
                                        SQL_INTEGER, 0, 0, integers[j].data(), 0, indicators[j].data());
            } else {
                texts[j].assign(count * width[j], '\0');
                for (size_t r = 0; r < count; ++r) {
                    std::string_view text = valueText(rows[begin + r][j], digits);
                    std::memcpy(texts[j].data() + r * width[j], text.data(), text.size());
                    indicators[j][r] = (SQLLEN)text.size();
                }
                code = SQLBindParameter(statement, (SQLUSMALLINT)(j + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                        SQL_VARCHAR, width[j] - 1 ? width[j] - 1 : 1, 0, texts[j].data(),
                                        (SQLLEN)width[j], indicators[j].data());
            }
            if (!odbcSucceeded(code)) return code;
        }
        return SQL_SUCCESS;
    }

    SQLRETURN execute(size_t count) {
        rowStatus.assign(count, SQL_PARAM_UNUSED);
        rowsProcessed = 0;
        SQLRETURN code = SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)count, 0);
        if (odbcSucceeded(code))
            code = SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR, rowStatus.data(), 0);
        if (odbcSucceeded(code))
            code = SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &rowsProcessed, 0);
        if (odbcSucceeded(code)) code = SQLExecute(statement);
        if (!odbcSucceeded(code)) return code;
        if (rowsProcessed != count) return SQL_ERROR;
        for (SQLUSMALLINT status : rowStatus)
            if (status == SQL_PARAM_ERROR || status == SQL_PARAM_DIAG_UNAVAILABLE) return SQL_ERROR;
        return code;
    }
};

bool insertRows(const std::string& table, const std::vector<Row>& rows,
                const std::vector<SQLSMALLINT>& types) {
    SQLHSTMT insert = SQL_NULL_HSTMT;
    if (!odbcPrepare(odbcFormatValues("INSERT INTO " + table + " VALUES( ", types.size()), &insert))
        return false;
    bool written = BatchedInsert(insert, types).write(rows);
    odbcFreeStatement(&insert);
    if (!written) odbcDisconnect();
    return written;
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

std::string_view exportedConstantText(std::string_view name) {
    if (name.find('"') == std::string_view::npos || name.size() < 2) return name;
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
