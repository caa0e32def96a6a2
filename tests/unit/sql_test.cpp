// The SQL front end: the scanner's token table, the translation of a SELECT
// into a rule (variable numbers, body order), and the errors that the grammar
// cannot reach.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontends/sql/sql_input.h"
#include "frontends/sql/translation.h"
#include "language/parse_error.h"
#include "model/rule.h"
#include "sql_parser.tab.hpp"
#include "test_util.h"

int sqlyylex();

namespace {

// A token with the comparison code it carries (-1 for other tokens).
struct Token {
    int code;
    int comparison;
    bool operator==(const Token&) const = default;
};

std::vector<Token> sqlTokens(const std::string& text) {
    FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    startSqlInput(input);
    std::vector<Token> result;
    for (int code; (code = sqlyylex()) != 0;) {
        result.push_back({code, code == SQL_COMPARISON ? sqlyylval.number : -1});
        if (code == SQL_IDENTIFIER) delete sqlyylval.text;
    }
    std::fclose(input);
    return result;
}

constexpr Token IDENT{SQL_IDENTIFIER, -1}, EXACT{SQL_EXACT_NUMBER, -1}, APPROX{SQL_APPROXIMATE_NUMBER, -1};
constexpr Token SCHEMA{SQL_DATALOG_SCHEMA, -1};
constexpr Token chr(char c) {
    return {c, -1};
}
constexpr Token cmp(int code) {
    return {SQL_COMPARISON, code};
}
constexpr Token kw(int code) {
    return {code, -1};
}

// Parses SQL text as a ".sql" file; returns what went to standard error.
std::string parseSql(const std::string& text) {
    FILE* input = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    testing::internal::CaptureStderr();
    lineNumber = 1;
    parseSqlFile(input);
    std::fclose(input);
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(SqlScanner, TokenTable) {
    struct Case {
        const char* text;
        std::vector<Token> expected;
    } cases[] = {
        {"select A from R;", {kw(SQL_SELECT), IDENT, kw(SQL_FROM), IDENT, chr(';')}},
        {"SELECT A FROM R;", {kw(SQL_SELECT), IDENT, kw(SQL_FROM), IDENT, chr(';')}},
        {"Select A From R;", {IDENT, IDENT, IDENT, IDENT, chr(';')}},
        {"SELECTED in1 as_ IN", {IDENT, IDENT, IDENT, kw(SQL_IN)}},
        {"DATALOG SCHEMA DATALOG-SCHEMA datalogschema", {SCHEMA, SCHEMA, SCHEMA}},
        {"DATALOG  SCHEMA", {IDENT, IDENT}},
        {"a<=b a<>b a>=b a<b a>b a=b",
         {IDENT, cmp(4), IDENT, IDENT, cmp(1), IDENT, IDENT, cmp(5), IDENT, IDENT, cmp(2), IDENT, IDENT,
          cmp(3), IDENT, IDENT, cmp(0), IDENT}},
        {"x = 'abc'", {IDENT, cmp(0)}},
        {"'it''s' x", {IDENT}},
        {"-- note\nx", {IDENT}},
        {"-- note", {chr('-'), chr('-'), IDENT}},
        {"1e 1E+", {EXACT, IDENT, EXACT, IDENT, chr('+')}},
        {"12 12. .5 . 1e5 1.5e-3 .e5", {EXACT, EXACT, EXACT, chr('.'), APPROX, APPROX, APPROX}},
        {"r.a ( ) * + , / : ;",
         {IDENT, chr('.'), IDENT, chr('('), chr(')'), chr('*'), chr('+'), chr(','), chr('/'), chr(':'),
          chr(';')}},
        {"WITH RECURSIVE UNION EXCEPT ALL INTERSECT DISTINCT TABLE WHERE BETWEEN VALUES",
         {kw(SQL_WITH), kw(SQL_RECURSIVE), kw(SQL_UNION), kw(SQL_EXCEPT), kw(SQL_ALL), kw(SQL_INTERSECT),
          kw(SQL_DISTINCT), kw(SQL_TABLE), kw(SQL_WHERE), kw(SQL_BETWEEN), kw(SQL_VALUES)}},
        {"and or unless such that exists not",
         {kw(SQL_AND), kw(SQL_OR), kw(SQL_UNLESS), kw(SQL_SUCH), kw(SQL_THAT), kw(SQL_EXISTS), IDENT}},
    };
    for (const Case& c : cases) EXPECT_EQ(sqlTokens(c.text), c.expected) << c.text;
}

// Unknown characters are counted errors and give no token; an unterminated
// string is reported at its own line and not counted.
TEST(SqlScanner, LexicalErrors) {
    int before = parseErrorCount;
    testing::internal::CaptureStderr();
    EXPECT_EQ(sqlTokens("a!b _c"), (std::vector<Token>{IDENT, IDENT, IDENT}));
    EXPECT_EQ(parseErrorCount, before + 2);
    lineNumber = 1;
    EXPECT_EQ(sqlTokens("x 'abc\ny"), (std::vector<Token>{IDENT, IDENT}));
    EXPECT_EQ(lineNumber, 2);
    EXPECT_EQ(parseErrorCount, before + 2);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("syntax error (!)"), std::string::npos);
    EXPECT_NE(errors.find("syntax error (_)"), std::string::npos);
    EXPECT_NE(errors.find("Unterminated string"), std::string::npos);
    parseErrorCount = before;
}

TEST(SqlTranslation, NameGenerator) {
    NameGenerator names{"sql2dl__intern"};
    EXPECT_EQ(names.next(), "sql2dl__intern0");
    EXPECT_EQ(names.next(), "sql2dl__intern1");
}

// Each query writes into the next result relation; the first one is printed.
TEST(SqlTranslation, ResultNamesPerStatementAndFile) {
    size_t rules = IDB.size();
    EXPECT_EQ(parseSql("DATALOG SCHEMA r(a);\nSELECT a FROM r;\nSELECT r.a FROM r;\n"), "");
    ASSERT_EQ(IDB.size(), rules + 2);
    EXPECT_EQ(printed(IDB[rules]), "sql2dl__intern0(_0) :- r(_0).");
    EXPECT_EQ(printed(IDB[rules + 1]), "sql2dl__intern1(_0) :- r(_0).");
    EXPECT_EQ(printedResultName, "sql2dl__intern0");
    EXPECT_TRUE(relationSchemas.empty());  // released at the end of the file
}

// Unification leaves gaps in the variable numbers; past the limit they are
// closed, in order of first occurrence (head, then body).
TEST(SqlTranslation, VariablesRenumberedOnlyPastTheLimit) {
    auto columns = [](const char* prefix, int n) {
        std::string text;
        for (int i = 1; i <= n; ++i) text += (i > 1 ? ", " : "") + std::string(prefix) + std::to_string(i);
        return text;
    };
    size_t rules = IDB.size();
    parseSql("DATALOG SCHEMA w(" + columns("a", 30) + "), v(" + columns("b", 31) +
             ");\nWITH h(x, y) AS (SELECT w.a1, v.b31 FROM w, v WHERE w.a1 = "
             "v.b1) SELECT h.x FROM h;\n");
    ASSERT_EQ(IDB.size(), rules + 2);
    const RULE& rule = IDB[rules];
    EXPECT_EQ(printed(rule.head[0]), "h(_0,_1)");
    int largest = 0;
    for (const LITERAL& l : *rule.body)
        for (TERM t : l.atom.arguments) largest = std::max(largest, t.value);
    EXPECT_EQ(largest, 59);
    // The body literal of sqlt_v comes first (byte order): b1 shares _0 with a1.
    EXPECT_EQ(printed((*rule.body)[0].atom.arguments[0]), "_0");
    EXPECT_EQ(printed((*rule.body)[0].atom.arguments[30]), "_1");
    EXPECT_EQ(printed((*rule.body)[1].atom.arguments[0]), "_0");
}

// The grammar compares scalars only; an operator operand of "=" can reach the
// translation only through a built tree.
TEST(SqlTranslation, OperatorOperandsOfEquality) {
    auto translateWith = [](SqlOperator code) {
        startSqlFile();
        declareRelation("o", {"a"});
        registerCorrelation("o", "o");
        SelectList items;
        items.emplace_back(columnTree("o", "a"));
        SSC_Tree* inner = operatorTree(code, columnTree("o", "a"), columnTree("o", "a"));
        std::unique_ptr<SSC_Tree> condition(operatorTree(OP_EQUAL, inner, columnTree("o", "a")));
        translateQuerySpecification(items, *condition);
    };
    EXPECT_EXIT(translateWith(OP_EQUAL), testing::ExitedWithCode(6),
                "Boolean operator encountered where scalar was expected.");
    EXPECT_EXIT(translateWith(OP_AND), testing::ExitedWithCode(6), "Boolean operator");
    EXPECT_EXIT(translateWith(OP_ADD), testing::ExitedWithCode(4),
                "Operators other than = and AND are not supported yet.");
}

// The parser's stack is bounded: a deep nesting of parentheses is reported
// and counted instead of growing without limit.
TEST(SqlParser, StackExhaustionIsCounted) {
    int before = parseErrorCount;
    std::string errors =
        parseSql(std::string(20000, '(') + "SELECT a FROM r" + std::string(20000, ')') + ";\n");
    EXPECT_NE(errors.find("memory exhausted"), std::string::npos);
    EXPECT_EQ(parseErrorCount, before + 1);
    parseErrorCount = before;
}
