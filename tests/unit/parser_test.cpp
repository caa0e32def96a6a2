// The scanner, the parser on generated text, registration into the program
// containers, objects and the directive store.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "language/objects.h"
#include "language/parse_error.h"
#include "language/rule_input.h"
#include "language/statements.h"
#include "model/atomstore.h"
#include "odbc/directives.h"
#include "processor_time.h"
#include "rule_parser.tab.hpp"
#include "scanner_cases.h"

extern YYSTYPE yylval;

// Parses generated text; returns its answer and what went to standard error.
static std::pair<bool, std::string> parseText(const std::string& program) {
    std::ostringstream text;
    text << program;
    testing::internal::CaptureStderr();
    bool ok = parseProgramText(text);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(text.str().empty());
    return {ok, errors};
}

static std::vector<int> tokens(const char* text) {
    void* buffer = startRuleText(text);
    std::vector<int> result;
    for (int token; (token = yylex()) != 0;) {
        result.push_back(token);
        if (token == TOK_IDENTIFIER || token == TOK_NUMBER) std::free(yylval.text);
    }
    endRuleText(buffer);
    return result;
}

TEST(RuleScanner, TokenTable) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"a v b.", {TOK_IDENTIFIER, TOK_V, TOK_IDENTIFIER, TOK_DOT}},
        {"av b", {TOK_IDENTIFIER, TOK_IDENTIFIER}},
        {"not note non none", {TOK_NOT, TOK_IDENTIFIER, TOK_NOT, TOK_IDENTIFIER}},
        {"<- :- <> != ~ -", {TOK_IMPLIES, TOK_IMPLIES, TOK_NE, TOK_NE, TOK_MINUS, TOK_MINUS}},
        {"#maxint #maxi", {TOK_MAXINT, TOK_MAX, TOK_IDENTIFIER}},
        {"1p _X", {TOK_NUMBER, TOK_IDENTIFIER, TOK_ANONYMOUS, TOK_IDENTIFIER}},
        {"T$1 $time", {TOK_IDENTIFIER, TOK_IDENTIFIER}},
        {"\"a\nb\" % c\n:~", {TOK_IDENTIFIER, TOK_WEAK}},
        {" #import(x)\n.", {TOK_IMPORT, TOK_LPAREN, TOK_IDENTIFIER, TOK_RPAREN, TOK_NEWLINE, TOK_DOT}},
        {"a #import", {TOK_IDENTIFIER, TOK_ERROR, TOK_IDENTIFIER}},
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
    testing::internal::GetCapturedStderr();
}

// The tokens of a text read from a file, as the driver reads inputs: in
// blocks, so that long lexemes span refills of the scanner's buffer. Each
// token with its text for names and numbers.
static std::vector<std::pair<int, std::string>> fileTokens(const std::string& text) {
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    startRuleInput(file);
    std::vector<std::pair<int, std::string>> result;
    for (int token; (token = yylex()) != 0;) {
        std::string value;
        if (token == TOK_IDENTIFIER || token == TOK_NUMBER) {
            value = yylval.text;
            std::free(yylval.text);
        }
        result.emplace_back(token, value);
    }
    std::fclose(file);
    return result;
}

// Lexemes far longer than the scanner's buffer pieces: one token each, with
// the whole text, and the same errors and line counts as short ones.
TEST(RuleScanner, LongLexemes) {
    const std::string name = "n" + std::string(3000, 'x') + "_1",
                      quoted = "\"" + std::string(2000, 'y') + "\n\"", digits(1500, '7'),
                      dollar = "T$" + std::string(900, 'z');
    const std::vector<ScannerCase> cases = {
        {name + "(a).",
         {{TOK_IDENTIFIER, name}, {TOK_LPAREN, ""}, {TOK_IDENTIFIER, "a"}, {TOK_RPAREN, ""}, {TOK_DOT, ""}},
         0,
         ""},
        {quoted + ".", {{TOK_IDENTIFIER, quoted}, {TOK_DOT, ""}}, 0, ""},
        {"%" + std::string(5000, '%') + "\r\na", {{TOK_IDENTIFIER, "a"}}, 1, ""},
        {"a %" + std::string(5000, 'c'), {{TOK_IDENTIFIER, "a"}}, 0, ""},
        {std::string(4000, ' ') + "\t#import\n", {{TOK_IMPORT, ""}, {TOK_NEWLINE, ""}}, 1, ""},
        {"a" + std::string(4000, ' ') + "#import",
         {{TOK_IDENTIFIER, "a"}, {TOK_ERROR, ""}, {TOK_IDENTIFIER, "import"}},
         0,
         "line 1: syntax error (#).\n"},
        {digits + ".",
         {{TOK_ERROR, ""}, {TOK_DOT, ""}},
         0,
         "line 1: numeric constant " + digits + " is too long.\n"},
        {dollar, {{TOK_ERROR, ""}}, 0, "line 1: identifier starts with '$'.\n"},
        // A quote never closed: an error for it alone, then the text after it.
        {"\"" + std::string(3000, 'w') + "\n a. #import",
         {{TOK_ERROR, ""},
          {TOK_IDENTIFIER, std::string(3000, 'w')},
          {TOK_IDENTIFIER, "a"},
          {TOK_DOT, ""},
          {TOK_ERROR, ""},
          {TOK_IDENTIFIER, "import"}},
         1,
         "line 1: syntax error (\").\nline 2: syntax error (#).\n"},
    };
    expectScannerCases([](const std::string& text) { return fileTokens(text); }, cases);
}

// Scanning is linear: a comment, a quoted string or a name of several
// megabytes takes about as long as the same bytes in short lexemes (a
// rescanning scanner took seconds for each).
TEST(RuleScanner, LongLexemesScanInLinearTime) {
    constexpr size_t size = 4 << 20;
    auto seconds = [](const std::string& text) { return threadSecondsOf([&] { fileTokens(text); }); };
    std::string shortLines;
    while (shortLines.size() < size)
        shortLines += "%" + std::string(60, 'c') + "\nname_" + std::string(20, 'n') + " ";
    const double base = seconds(shortLines);
    const std::string longOnes[] = {"%" + std::string(size, 'c') + "\n", "\"" + std::string(size, 's') + "\"",
                                    "n" + std::string(size, 'n')};
    for (const std::string& text : longOnes) EXPECT_LT(seconds(text), 10 * base + 0.5) << text.substr(0, 1);
}

TEST(RuleScanner, QuotedStringsDoNotCountLines) {
    lineNumber = 1;
    tokens("\"a\nb\" c\nd");
    EXPECT_EQ(lineNumber, 2);
}

TEST(GeneratedText, DollarNamesAndErrorsAreReportedWithoutLocation) {
    size_t rules = IDB.size();
    auto [ok, errors] = parseText("a($time).\nb(T$1) :- c(T$1).\nd(X) :- not e(X).\nf.\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors, "Internal parser invocation: Rule is not safe.\n");
    ASSERT_EQ(IDB.size(), rules + 1);
    EXPECT_EQ((std::ostringstream() << IDB.back()).str(), "b(_0) :- c(_0).");
    EXPECT_TRUE(EDB.contains(ATOM("f", nullptr, KIND_OPEN)));
    EXPECT_TRUE(parseText("g.").first);
}

TEST(Registration, FactsMoveToRulesWhenThePredicateGetsARule) {
    // Constants of their own, so that their order (the order of interning) is the same in every run.
    ASSERT_TRUE(parseText("p(b). p(a). p(X) :- q(X). p(c).").first);
    std::ostringstream out;
    for (size_t i = IDB.size() - 4; i < IDB.size(); ++i) out << IDB[i] << " ";
    EXPECT_EQ(out.str(), "p(b). p(a). p(_0) :- q(_0). p(c). ");
    long p = PREDICATES::find("p");
    EXPECT_EQ(PREDICATES::kind((unsigned)p), KIND_IDB);
    EXPECT_TRUE(EDB.predicateRange((uint32_t)p).empty());
}

TEST(Registration, LevelsUpTo65535AreStored) {
    const int form = weightForm;
    weightForm = 0;
    ASSERT_TRUE(parseText(":~ a. [1:65535]").first);
    EXPECT_EQ(weakConstraints.back().level, TERM::integer(65535));
    auto [ok, errors] = parseText(":~ b. [1:65536]");
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors, "Internal parser invocation: Level is too large (at most 65535).\n");
    weightForm = form;
}

// A range is stored value by value: a million values take the memory of
// their facts alone (the rules of a whole range once stood in memory at the
// same time, nearly twice as much). Measured in a child process, whose peak
// memory is its own and whose facts leave with it.
TEST(Registration, RangeFactsTakeTheMemoryOfTheirFactsAlone) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's own memory use hides the difference";
#else
    EXPECT_EXIT(
        {
            constexpr long values = 1000000;
            auto peakKilobytes = [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                return usage.ru_maxrss;
            };
            const long before = peakKilobytes();
            std::ostringstream text;
            text << "d(1..1000000).";
            const bool parsed = parseProgramText(text);
            const long perValue = (peakKilobytes() - before) * 1024 / values;
            const size_t stored = EDB.predicateRange((uint32_t)PREDICATES::find("d")).size();
            std::fprintf(stderr, "%ld bytes per value\n", perValue);
            std::_Exit(parsed && stored == (size_t)values && perValue < 240 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "bytes per value");
#endif
}

TEST(Registration, EqualBodyLiteralsAreKeptOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"h1 :- a, not b, a, c, not b, not d, c.", "h1 :- a, c, not b, not d."},
        {"h2(X) :- p(X,1), p(X,01), p(X,\"s\"), p(X,\"s\"), p(X,s), p(X,Y), p(X,Y).",
         "h2(_0) :- p(_0,1), p(_0,\"s\"), p(_0,s), p(_0,_1)."},
    };
    for (const auto& [text, stored] : cases) {
        ASSERT_TRUE(parseText(text).first) << text;
        EXPECT_EQ((std::ostringstream() << IDB.back()).str(), stored);
    }
}

// Reading a body of thousands of literals takes about linear time: sixteen
// times the literals take sixteen to twenty times the processor time (a
// duplicate test that compared each literal with all before it took two
// hundred times as long).
TEST(Registration, LongBodiesAreReadInNearLinearTime) {
    auto reading = [](int literals) {
        std::string text = "h(X) :- ";
        for (int i = 0; i < literals; ++i) text += (i ? ", p(X," : "p(X,") + std::to_string(i) + ")";
        text += ".";
        return [text] { return threadSecondsOf([&] { EXPECT_TRUE(parseText(text).first); }); };
    };
    const auto [shorter, longer] = fastestOfTurns(3, reading(1000), reading(16000));
    RecordProperty("seconds", std::to_string(shorter) + " " + std::to_string(longer));
    EXPECT_LT(longer, 64 * shorter + 0.05);
}

TEST(Objects, OverridingMarksTheAncestorsThatDefineTheComplement) {
    ASSERT_TRUE(parseText("bird { flies(tweety). } penguin : bird { -flies(tweety). }").first);
    const OBJECT& bird = objects[objects.size() - 2];
    ASSERT_EQ(bird.overridden->size(), 1u);
    EXPECT_EQ((std::ostringstream() << *bird.overridden->begin()).str(), "flies(tweety)");
    EXPECT_EQ(currentObject, 0);
    const OBJECT& penguin = objects.back();
    EXPECT_EQ(penguin.parents, std::vector<int>{(int)objects.size() - 2});
    EXPECT_EQ(penguin.facts->size(), 1u);
}

TEST(Objects, MarkingSkipsOnlyTheParentThatHasTheMarkAlready) {
    ASSERT_TRUE(parseText("a { p. } b { p. } x : a { -p. } c : a, b { -p. }").first);
    size_t n = objects.size();
    EXPECT_EQ(objects[n - 4].overridden->size(), 1u);  // om_a, by om_x
    EXPECT_EQ(objects[n - 3].overridden->size(), 1u);  // om_b, by om_c past the marked om_a
}

TEST(Directives, ImportsOfOneSourceStayTogetherAndExportsKeepTheirParts) {
    importDirectives.clear();
    exportDirectives.clear();
    ASSERT_TRUE(parseText("#import(db1, \"u\", \"p\", \"q1\", a).\n"
                          "#import(db2, \"u\", \"p\", \"q2\", b, type: U_INT, CONST).\n"
                          "#import(db1, \"u\", \"\", \"q3\", c).\n"
                          "#export(db, \"u\", \"p\", pred, tab).\n"
                          "#exportQueryResult(db, \"u\", \"p\", tab2, \"x > 1\").\n")
                    .first);
    ASSERT_EQ(importDirectives.size(), 3u);
    EXPECT_EQ(importDirectives[0].queryOrTable, "q3");
    EXPECT_EQ(importDirectives[0].password, "");
    EXPECT_EQ(importDirectives[1].queryOrTable, "q1");
    EXPECT_EQ(importDirectives[2].typesOrReplace, "U_INT, CONST");
    ASSERT_EQ(exportDirectives.size(), 2u);
    EXPECT_EQ(exportDirectives[0].queryOrTable, "tab");
    EXPECT_EQ(exportDirectives[0].predicate, "pred");
    EXPECT_EQ(exportDirectives[1].queryOrTable, "tab2");
    EXPECT_EQ(exportDirectives[1].predicate, "");
    EXPECT_EQ(exportDirectives[1].typesOrReplace, "x > 1");
}
