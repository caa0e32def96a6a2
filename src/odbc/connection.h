// The link to one ODBC data source through the driver manager (unixODBC).
//
// One connection is open at a time: its environment and connection handles
// and one shared statement handle (the import's query) are process-wide.
// Every operation that fails prints "ODBC error (<what>, <code>)" on standard
// error, then the driver's own diagnostics, and closes the connection; an open
// transaction is rolled back when it is closed. The user and password are
// handed to the driver; the password is never shown, not even in a diagnostic.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>
#include <vector>

// The statement handle of the import's query, freed by odbcDisconnect.
extern SQLHSTMT odbcStatement;

// The groups of SQL data types that the import and export tell apart.
enum class SqlTypeGroup {
    CHARACTER,  // CHAR, VARCHAR, LONGVARCHAR, BINARY, DATE, TIMESTAMP
    FLOATING,   // NUMERIC, DECIMAL, FLOAT, REAL, DOUBLE
    INTEGER,    // INTEGER, SMALLINT, TINYINT, BIGINT and the codes -15 to -18
    OTHER
};
SqlTypeGroup odbcTypeGroup(SQLSMALLINT type);

// SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
inline bool odbcSucceeded(SQLRETURN code) {
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}
// "ODBC error (<what>, <code>)" on standard error, then a line per diagnostic
// record the driver left on `handle` (of type `handleType`):
// "ODBC diagnostic (<label>): <SQLSTATE> <message>", with the message on one
// line and the connection's password cut out. `label` says what ran.
void odbcReportError(const char* what, SQLRETURN code, SQLSMALLINT handleType, SQLHANDLE handle,
                     std::string_view label);
// The label of a statement: its first word in capitals ("SELECT", "DELETE").
std::string odbcStatementLabel(std::string_view sql);

// How long a statement on an SQLite database waits for a lock that another
// process holds before it fails with the driver's "database is locked".
constexpr int SQLITE_LOCK_WAIT_MILLISECONDS = 30000;

// Opens the connection (ODBC 3, login timeout 5 seconds). An empty user or
// password is passed as absent, so that the data source's own credentials
// apply. Closes any connection that is still open first. On an SQLite
// database a statement waits at most `sqliteLockWait` milliseconds for a lock.
bool odbcConnect(const std::string& dataSource, const std::string& user, const std::string& password,
                 int sqliteLockWait = SQLITE_LOCK_WAIT_MILLISECONDS);
// Frees the shared statement, rolls back an open transaction, disconnects and
// frees the handles; nothing happens when no connection is open.
void odbcDisconnect();

// Runs one statement on a new handle in `statement`, which the caller frees
// (odbcFreeStatement). SQL_NO_DATA (a DELETE that touched no row) succeeds.
bool odbcExecute(const std::string& sql, SQLHSTMT* statement);
void odbcFreeStatement(SQLHSTMT* statement);
// The number of result columns of an executed statement.
bool getNumberOfColumns(SQLHSTMT statement, SQLSMALLINT* count);

// Looks a table up by name, ignoring case and the quotes of a quoted name
// (which the SQL keeps). status: 0 no such table, -1 it
// has another number of columns than `arity`, 1 it has `arity` columns, whose
// SQL data types are then in `types`.
bool odbcCheckTable(const std::string& table, int arity, int* status, std::vector<SQLSMALLINT>* types);

// Turns autocommit off: the statements up to odbcCommit form one transaction.
bool odbcBeginTransaction();
bool odbcCommit();
// Prepares a statement with parameter markers on a new handle, as odbcExecute.
bool odbcPrepare(const std::string& sql, SQLHSTMT* statement);
