// The wait for a lock that another process holds on an SQLite database, with
// the real SQLite ODBC driver and the sqlite3 tool (skipped without them): a
// statement gives up after the connection's lock wait with the driver's
// reason, and nothing is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "odbc/connection.h"

namespace {

std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

}  // namespace

TEST(OdbcConnection, AStatementOnALockedSqliteDatabaseGivesUpAfterTheLockWait) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the ODBC drivers keep memory until exit";
#endif
    if (std::system("command -v sqlite3 >/dev/null && odbcinst -q -d -n SQLite3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no sqlite3 tool or no SQLite3 ODBC driver";
    char pattern[] = "/tmp/quarn-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string database = (dir / "db.sqlite").string(), locked = (dir / "locked").string();
    std::ofstream(dir / "odbc.ini") << "[lockdb]\nDriver = SQLite3\nDatabase = " << database << "\n";
    ASSERT_EQ(std::system(("sqlite3 " + database + " 'CREATE TABLE t(a INTEGER)'").c_str()), 0);

    // The holder writes in an open transaction and marks when it holds the
    // lock; closing its input ends it, and `timeout` ends it should the
    // statement below wait for it.
    FILE* holder = popen(("timeout 20 sqlite3 " + database).c_str(), "w");
    ASSERT_NE(holder, nullptr);
    std::fputs(("BEGIN IMMEDIATE;\nINSERT INTO t VALUES(9);\n.once " + locked + "\nSELECT 1;\n").c_str(),
               holder);
    std::fflush(holder);
    for (int i = 0; i < 500 && !std::filesystem::exists(locked); ++i) usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(locked));

    const char* previous = std::getenv("ODBCINI");
    const std::string previousIni = previous ? previous : "";
    setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
    ASSERT_TRUE(odbcConnect("lockdb", "", "", 200));
    SQLHSTMT statement = SQL_NULL_HSTMT;
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    bool ran = odbcExecute("INSERT INTO t VALUES(1)", &statement);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string messages = testing::internal::GetCapturedStderr();
    odbcFreeStatement(&statement);
    odbcDisconnect();
    pclose(holder);
    if (previous)
        setenv("ODBCINI", previousIni.c_str(), 1);
    else
        unsetenv("ODBCINI");

    EXPECT_FALSE(ran);
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(messages,
              "ODBC error (Insert, -1)\n"
              "ODBC diagnostic (INSERT): HY000 [SQLite]database is locked (5)\n");
    EXPECT_EQ(commandOutput("sqlite3 " + database + " 'SELECT count(*) FROM t'"), "0\n");
    std::filesystem::remove_all(dir);
}
