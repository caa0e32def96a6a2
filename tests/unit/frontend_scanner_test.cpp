// The scanners of the planning, diagnosis and SQL front ends on lexemes far
// longer than their pattern pieces: one table per language of the tokens,
// errors and line counts, and the time they take.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "diagnosis_parser.tab.hpp"
#include "frontends/diagnosis/diagnosis_input.h"
#include "frontends/planning/planning_input.h"
#include "frontends/sql/sql_input.h"
#include "language/parse_error.h"
#include "planning_parser.tab.hpp"
#include "processor_time.h"
#include "scanner_cases.h"
#include "sql_parser.tab.hpp"

extern PLANYYSTYPE planyylval;
int sqlyylex();

namespace {

// One language's scanner: the switch to a file, and the next token with the
// text it carries ("" for none), whose copy it frees.
struct Scanner {
    std::function<void(FILE*)> start;
    std::function<std::pair<int, std::string>()> next;
};

std::pair<int, std::string> withText(int token, char* text) {
    std::string value = text;
    std::free(text);
    return {token, value};
}

const Scanner planning{startPlanInput, [] {
                           const int token = planyylex();
                           if (token == PLANTOK_IDENTIFIER || token == PLANTOK_NUMBER)
                               return withText(token, planyylval.text);
                           return std::pair<int, std::string>(token, "");
                       }};
const Scanner diagnosis{startDiagnosisInput, [] {
                            const int token = diagyylex();
                            if (token == DIAG_NAME || token == DIAG_INTEGER)
                                return withText(token, diagyylval.text);
                            return std::pair<int, std::string>(token, "");
                        }};
const Scanner sql{startSqlInput, [] {
                      const int token = sqlyylex();
                      std::string value;
                      if (token == SQL_IDENTIFIER) {
                          value = *sqlyylval.text;
                          delete sqlyylval.text;
                      }
                      return std::pair<int, std::string>(token, value);
                  }};

// The tokens of a text read from a file, as the front ends read their inputs:
// in blocks, so that long lexemes span refills of the scanner's buffer.
Tokens fileTokens(const Scanner& scanner, const std::string& text) {
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    scanner.start(file);
    Tokens result;
    for (auto token = scanner.next(); token.first != 0; token = scanner.next()) result.push_back(token);
    std::fclose(file);
    return result;
}

// Each case from line 1 of a file without a name, errors as for a file.
void expectCases(const Scanner& scanner, const std::vector<ScannerCase>& cases) {
    expectScannerCases([&](const std::string& text) { return fileTokens(scanner, text); }, cases);
}

std::string tooLong(const std::string& digits) {
    return "line 1: numeric constant " + digits + " is too long.\n";
}

}  // namespace

TEST(PlanningScanner, LongLexemes) {
    const std::string name = "n" + std::string(3000, 'x') + "_1",
                      quoted = "\"" + std::string(2000, 'y') + "\n\"", digits(1500, '7'), open(3000, 'w');
    expectCases(
        planning,
        {
            {name + "(a).",
             {{PLANTOK_IDENTIFIER, name},
              {PLANTOK_LPAREN, ""},
              {PLANTOK_IDENTIFIER, "a"},
              {PLANTOK_RPAREN, ""},
              {PLANTOK_DOT, ""}},
             0,
             ""},
            {quoted + ".", {{PLANTOK_IDENTIFIER, quoted}, {PLANTOK_DOT, ""}}, 0, ""},
            {"%" + std::string(5000, '%') + "\r\ngoal", {{PLANTOK_GOAL, ""}}, 1, ""},
            {"a %" + std::string(5000, 'c'), {{PLANTOK_IDENTIFIER, "a"}}, 0, ""},
            {std::string(4000, ' ') + "\tgoal", {{PLANTOK_GOAL, ""}}, 0, ""},
            {digits + ".", {{PLANTOK_ERROR, ""}, {PLANTOK_DOT, ""}}, 0, tooLong(digits)},
            // A quote never closed: an error for it alone, then the text after it.
            {"\"" + open + "\n a.",
             {{PLANTOK_ERROR, ""}, {PLANTOK_IDENTIFIER, open}, {PLANTOK_IDENTIFIER, "a"}, {PLANTOK_DOT, ""}},
             1,
             "line 1: syntax error (\").\n"},
        });
}

TEST(DiagnosisScanner, LongLexemes) {
    const std::string name = "n" + std::string(3000, 'x'), quoted = "\"" + std::string(2000, 'y') + "\n\"",
                      digits(700, '7'), digitName = std::string(300, '1') + "_" + std::string(400, '2'),
                      shortFirst = "12_" + std::string(600, '3'), open(3000, 'w');
    expectCases(
        diagnosis,
        {
            {name + "(1).",
             {{DIAG_NAME, name}, {DIAG_LPAREN, ""}, {DIAG_INTEGER, "1"}, {DIAG_RPAREN, ""}, {DIAG_DOT, ""}},
             0,
             ""},
            {quoted + ".", {{DIAG_NAME, quoted}, {DIAG_DOT, ""}}, 0, ""},
            {digitName + " " + shortFirst, {{DIAG_NAME, digitName}, {DIAG_NAME, shortFirst}}, 0, ""},
            // Digits and an underscore without a digit after it: a number.
            {digits + "_x",
             {{DIAG_TOOLONG, ""}, {DIAG_NAME, "x"}},
             0,
             tooLong(digits) + "line 1: syntax error (_).\n"},
            {"%" + std::string(5000, 'c') + "\nNot a", {{DIAG_NEGATION, ""}, {DIAG_NAME, "a"}}, 1, ""},
            {std::string(3000, '\t') + "% c", {}, 0, ""},
            {"\"" + open + "\n.", {{DIAG_NAME, open}, {DIAG_DOT, ""}}, 1, "line 1: syntax error (\").\n"},
        });
}

TEST(SqlScanner, LongLexemes) {
    const std::string name = "t" + std::string(3000, 'x'), digits(600, '7'), comment(5000, 'c');
    const Tokens exact{{SQL_EXACT_NUMBER, ""}}, approximate{{SQL_APPROXIMATE_NUMBER, ""}};
    expectCases(sql, {
                         {name + ";", {{SQL_IDENTIFIER, name}, {';', ""}}, 0, ""},
                         {digits, exact, 0, ""},
                         {digits + "." + digits, exact, 0, ""},
                         {"." + digits, exact, 0, ""},
                         {digits + "." + digits + "e-" + digits, approximate, 0, ""},
                         {digits + ".E" + digits, approximate, 0, ""},
                         // An exponent without digits is not part of the number.
                         {digits + "e+x",
                          {{SQL_EXACT_NUMBER, ""}, {SQL_IDENTIFIER, "e"}, {'+', ""}, {SQL_IDENTIFIER, "x"}},
                          0,
                          ""},
                         {"'" + comment + "' ;", {{';', ""}}, 0, ""},
                         {"'" + comment + "\n;", {{';', ""}}, 1, "line 1: Unterminated string.\n"},
                         {"--" + comment + "\nSELECT", {{SQL_SELECT, ""}}, 1, ""},
                         // At the end of the file a comment or a string literal is no
                         // such thing: its characters are tokens.
                         {"--" + comment + " 'q",
                          {{'-', ""}, {'-', ""}, {SQL_IDENTIFIER, comment}, {SQL_IDENTIFIER, "q"}},
                          0,
                          "line 1: syntax error (').\n"},
                         {"'" + comment + " --x",
                          {{SQL_IDENTIFIER, comment}, {'-', ""}, {'-', ""}, {SQL_IDENTIFIER, "x"}},
                          0,
                          "line 1: syntax error (').\n"},
                     });
}

// Scanning is linear: a comment or a name of several megabytes takes about as
// long as the same bytes in short lexemes (a rescanning scanner took seconds
// for each).
TEST(FrontEndScanners, LongLexemesScanInLinearTime) {
    constexpr size_t size = 4 << 20;
    auto seconds = [](const Scanner& scanner, const std::string& text) {
        return threadSecondsOf([&] { fileTokens(scanner, text); });
    };
    struct Language {
        const Scanner& scanner;
        std::string comment;  // starts a comment
    } languages[] = {{planning, "%"}, {diagnosis, "%"}, {sql, "--"}};
    for (const Language& language : languages) {
        std::string shortLines;
        while (shortLines.size() < size)
            shortLines += language.comment + std::string(60, 'c') + "\nname_" + std::string(20, 'n') + " ";
        const double base = seconds(language.scanner, shortLines);
        for (const std::string& text :
             {language.comment + std::string(size, 'c') + "\n", "n" + std::string(size, 'n')})
            EXPECT_LT(seconds(language.scanner, text), 10 * base + 0.5)
                << language.comment << text.substr(0, 3);
    }
}
