#include "odbc/connection.h"

#include <strings.h>

#include <cctype>
#include <iostream>

SQLHSTMT odbcStatement = SQL_NULL_HSTMT;

namespace {

SQLHENV environment = SQL_NULL_HENV;
SQLHDBC connection = SQL_NULL_HDBC;
bool transactionOpen = false;
// Cut out of every diagnostic, in case a driver repeats it.
std::string connectionPassword;

SQLCHAR* sqlText(const std::string& text) {
    return (SQLCHAR*)text.c_str();
}

// An empty credential goes to the driver as absent (null, length 0).
SQLCHAR* credential(const std::string& text) {
    return text.empty() ? nullptr : sqlText(text);
}
SQLSMALLINT credentialLength(const std::string& text) {
    return text.empty() ? 0 : SQL_NTS;
}

void freeEnvironment() {
    if (environment != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment);
    environment = SQL_NULL_HENV;
}

void freeConnection() {
    if (connection != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, connection);
    connection = SQL_NULL_HDBC;
}

// Allocates a statement handle, or reports the failure and closes the connection.
bool allocateStatement(SQLHSTMT* statement) {
    SQLRETURN code = SQLAllocHandle(SQL_HANDLE_STMT, connection, statement);
    if (odbcSucceeded(code)) return true;
    *statement = SQL_NULL_HSTMT;
    odbcReportError("AllocHandle", code, SQL_HANDLE_DBC, connection, "statement");
    odbcDisconnect();
    return false;
}

// Reports a failure on `statement`, frees it and closes the connection.
bool failStatement(const char* what, SQLRETURN code, SQLHSTMT* statement, std::string_view label) {
    odbcReportError(what, code, SQL_HANDLE_STMT, *statement, label);
    odbcFreeStatement(statement);
    odbcDisconnect();
    return false;
}

// A diagnostic as one line: a run of line ends and tabs becomes one blank,
// and the password goes.
std::string diagnosticLine(const char* message) {
    std::string line;
    for (const char* c = message; *c; ++c) {
        bool lineBreak = *c == '\n' || *c == '\r' || *c == '\t';
        if (!lineBreak)
            line += *c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    // Only where it stands as a word of its own: a short password would
    // otherwise cut letters out of every word that contains it.
    const size_t n = connectionPassword.size();
    auto wordChar = [&](size_t i) { return std::isalnum((unsigned char)line[i]) != 0; };
    if (n > 0)
        for (size_t at = line.find(connectionPassword); at != std::string::npos;) {
            if ((at > 0 && wordChar(at - 1)) || (at + n < line.size() && wordChar(at + n))) {
                at = line.find(connectionPassword, at + 1);
                continue;
            }
            line.replace(at, n, "...");
            at = line.find(connectionPassword, at + 3);
        }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

bool isSqlite() {
    SQLCHAR name[64] = "";
    SQLSMALLINT length = 0;
    return odbcSucceeded(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length)) &&
           strcasecmp((const char*)name, "SQLite") == 0;
}

// Basic idea: the SQLite driver waits for a lock as long as its data source's
// Timeout says (100 seconds unless set), and it ignores the query timeout of
// ODBC; its Timeout can only be given when connecting. So a connection that
// turns out to reach SQLite is opened again with that attribute added to the
// data source's own, which bounds the wait of every later statement. Other
// drivers never see the attribute, whose meaning is the SQLite driver's. The
// driver reads a value up to the next ";" and knows no braces, so names that
// hold a ";" or begin with a brace keep the first connection.
SQLRETURN reconnectWithLockWait(const std::string& dataSource, const std::string& user,
                                const std::string& password, int lockWait) {
    for (const std::string* value : {&dataSource, &user, &password})
        if (value->find(';') != std::string::npos || value->rfind('{', 0) == 0) return SQL_SUCCESS;
    std::string text = "DSN=" + dataSource + ";";
    if (!user.empty()) text += "UID=" + user + ";";
    if (!password.empty()) text += "PWD=" + password + ";";
    text += "Timeout=" + std::to_string(lockWait) + ";";
    SQLDisconnect(connection);
    return SQLDriverConnect(connection, nullptr, sqlText(text), SQL_NTS, nullptr, 0, nullptr,
                            SQL_DRIVER_NOPROMPT);
}

}  // namespace

SqlTypeGroup odbcTypeGroup(SQLSMALLINT type) {
    switch (type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_BINARY:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
            return SqlTypeGroup::CHARACTER;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            return SqlTypeGroup::FLOATING;
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
        case -15:
        case -16:
        case -17:
        case -18:
            return SqlTypeGroup::INTEGER;
        default:
            return SqlTypeGroup::OTHER;
    }
}

void odbcReportError(const char* what, SQLRETURN code, SQLSMALLINT handleType, SQLHANDLE handle,
                     std::string_view label) {
    std::cerr << "ODBC error (" << what << ", " << code << ")\n";
    if (handle == SQL_NULL_HANDLE) return;
    SQLCHAR state[6];
    SQLCHAR message[1024];
    SQLINTEGER nativeCode = 0;
    SQLSMALLINT messageLength = 0;
    for (SQLSMALLINT record = 1; odbcSucceeded(SQLGetDiagRec(handleType, handle, record, state, &nativeCode,
                                                             message, sizeof message, &messageLength));
         ++record)
        std::cerr << "ODBC diagnostic (" << label << "): " << (const char*)state << " "
                  << diagnosticLine((const char*)message) << "\n";
}

std::string odbcStatementLabel(std::string_view sql) {
    size_t start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return "statement";
    size_t end = start;
    while (end < sql.size() && std::isalpha((unsigned char)sql[end])) ++end;
    std::string label(sql.substr(start, end - start));
    for (char& c : label) c = (char)std::toupper((unsigned char)c);
    return label.empty() ? "statement" : label;
}

bool odbcConnect(const std::string& dataSource, const std::string& user, const std::string& password,
                 int sqliteLockWait) {
    odbcDisconnect();
    SQLRETURN code = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    if (!odbcSucceeded(code)) {
        environment = SQL_NULL_HENV;
        odbcReportError("SQL_HANDLE_ENV", code, SQL_HANDLE_ENV, SQL_NULL_HANDLE, "connect");
        return false;
    }
    code = SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    if (!odbcSucceeded(code)) {
        odbcReportError("SetEnvAttr", code, SQL_HANDLE_ENV, environment, "connect");
        freeEnvironment();
        return false;
    }
    code = SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    if (!odbcSucceeded(code)) {
        connection = SQL_NULL_HDBC;
        odbcReportError("SQL_HANDLE_DBC", code, SQL_HANDLE_ENV, environment, "connect");
        freeEnvironment();
        return false;
    }
    SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT, (SQLPOINTER)5, 0);
    connectionPassword = password;
    code = SQLConnect(connection, sqlText(dataSource), SQL_NTS, credential(user), credentialLength(user),
                      credential(password), credentialLength(password));
    if (odbcSucceeded(code) && isSqlite())
        code = reconnectWithLockWait(dataSource, user, password, sqliteLockWait);
    if (!odbcSucceeded(code)) {
        odbcReportError("SQLConnect", code, SQL_HANDLE_DBC, connection, "connect");
        freeConnection();
        freeEnvironment();
        return false;
    }
    return true;
}

void odbcDisconnect() {
    odbcFreeStatement(&odbcStatement);
    if (connection != SQL_NULL_HDBC) {
        if (transactionOpen) SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
        SQLDisconnect(connection);
    }
    transactionOpen = false;
    connectionPassword.clear();
    freeConnection();
    freeEnvironment();
}

void odbcFreeStatement(SQLHSTMT* statement) {
    if (*statement != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, *statement);
    *statement = SQL_NULL_HSTMT;
}

bool odbcExecute(const std::string& sql, SQLHSTMT* statement) {
    if (!allocateStatement(statement)) return false;
    SQLRETURN code = SQLExecDirect(*statement, sqlText(sql), SQL_NTS);
    if (odbcSucceeded(code) || code == SQL_NO_DATA) return true;
    return failStatement("Insert", code, statement, odbcStatementLabel(sql));
}

bool odbcPrepare(const std::string& sql, SQLHSTMT* statement) {
    if (!allocateStatement(statement)) return false;
    SQLRETURN code = SQLPrepare(*statement, sqlText(sql), SQL_NTS);
    if (odbcSucceeded(code)) return true;
    return failStatement("Insert", code, statement, odbcStatementLabel(sql));
}

bool getNumberOfColumns(SQLHSTMT statement, SQLSMALLINT* count) {
    *count = 0;
    SQLRETURN code = SQLNumResultCols(statement, count);
    if (odbcSucceeded(code)) return true;
    odbcReportError("getNumberOfColumns", code, SQL_HANDLE_STMT, statement, "result columns");
    odbcDisconnect();
    return false;
}

// The catalogue lists the tables by the names the database stores, which a
// quoted name has without its quotes; the first that equals the wanted one
// ignoring case decides, and its columns are counted by a SELECT over it.
bool odbcCheckTable(const std::string& table, int arity, int* status, std::vector<SQLSMALLINT>* types) {
    *status = 0;
    types->clear();
    const bool quoted = table.size() >= 2 && table.front() == '"' && table.back() == '"';
    const std::string stored = quoted ? table.substr(1, table.size() - 2) : table;
    SQLHSTMT catalogue = SQL_NULL_HSTMT;
    if (!allocateStatement(&catalogue)) return false;
    // Longer names cannot match; the length indicator tells them apart.
    char name[1002];
    SQLLEN nameLength = 0;
    SQLBindCol(catalogue, 3, SQL_C_CHAR, name, sizeof name, &nameLength);
    SQLRETURN code = SQLTables(catalogue, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS);
    if (!odbcSucceeded(code)) return failStatement("SQLTables", code, &catalogue, "table list");
    bool found = false;
    while (!found && odbcSucceeded(SQLFetch(catalogue)))
        found =
            nameLength >= 0 && (size_t)nameLength == stored.size() && strcasecmp(name, stored.c_str()) == 0;
    odbcFreeStatement(&catalogue);
    if (!found) return true;

    SQLHSTMT select = SQL_NULL_HSTMT;
    if (!odbcExecute("SELECT * FROM " + table, &select)) return false;
    SQLSMALLINT columns = 0;
    if (!getNumberOfColumns(select, &columns)) {
        odbcFreeStatement(&select);
        return false;
    }
    if (columns != arity) {
        *status = -1;
    } else {
        *status = 1;
        for (SQLUSMALLINT c = 1; c <= (SQLUSMALLINT)columns; ++c) {
            SQLCHAR columnName[1001];
            SQLSMALLINT nameUsed = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(select, c, columnName, sizeof columnName, &nameUsed, &type, &size, &digits,
                           &nullable);
            types->push_back(type);
        }
    }
    odbcFreeStatement(&select);
    return true;
}

bool odbcBeginTransaction() {
    SQLRETURN code = SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
    if (!odbcSucceeded(code)) {
        odbcReportError("Autocommit", code, SQL_HANDLE_DBC, connection, "transaction");
        odbcDisconnect();
        return false;
    }
    transactionOpen = true;
    return true;
}

bool odbcCommit() {
    SQLRETURN code = SQLEndTran(SQL_HANDLE_DBC, connection, SQL_COMMIT);
    if (!odbcSucceeded(code)) {
        odbcReportError("Commit", code, SQL_HANDLE_DBC, connection, "COMMIT");
        odbcDisconnect();
        return false;
    }
    transactionOpen = false;
    return true;
}
