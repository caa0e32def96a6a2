// The planning scanner's tokens and errors, the registration of statements
// and declarations with their checks, the parser's expansions of the
// statement forms in languages Q and C, goals, and the statement printer.
#include <cstdlib>
#include <sstream>

#include "planning_fixture.h"

// The scanner leaves the text of a name or number here, where planTokens picks it up in place of
// the parser.
extern PLANYYSTYPE planyylval;

namespace {

// Runs the scanner alone over a text and returns the token codes up to the closing 0, which is not
// stored. When `texts` is given, it also receives the texts of names and numbers, in order.
std::vector<int> planTokens(const char* text, std::vector<std::string>* texts = nullptr) {
    void* buffer = startPlanText(text);
    std::vector<int> result;
    for (int token; (token = planyylex()) != 0;) {
        result.push_back(token);
        // Only these two kinds carry a text of their own. It is copied first and then freed, since
        // no parser takes it over here.
        if (token == PLANTOK_IDENTIFIER || token == PLANTOK_NUMBER) {
            if (texts) texts->push_back(planyylval.text);
            std::free(planyylval.text);
        }
    }
    endPlanText(buffer);
    return result;
}

// The print depends on the flags at the time of the call as well as on the statement: the same
// declaration shows or hides its cost level with costLevelsUsed.
std::string statementText(const PLANSTATEMENT& statement) {
    std::ostringstream out;
    printPlanStatement(out, statement);
    return out.str();
}

// The list grows over successive parsePlan calls in one test until reset() empties it, so a test
// that parses twice sees the rules of both texts.
std::vector<std::string> ruleTexts() {
    std::vector<std::string> texts;
    for (const PLANSTATEMENT& rule : planRules) texts.push_back(statementText(rule));
    return texts;
}

}  // namespace

// The codes are written as numbers, so a changed numbering in the grammar shows up here. Spellings
// that share a code are one token to the parser: - and ~ (284), not and non (285), <> and !=
// (277). There is no token for =<, which falls apart into = (268) and < (278), and _X gives _
// (273) and then a name. Keywords match in the listed spelling only, so Time and FALSE are plain
// names.
TEST(PlanningScanner, TokenCodesFollowTheTable) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"initially goal caused if after actions fluents", {303, 305, 287, 288, 289, 290, 291}},
        {"nonexecutable executable noConcurrency securePlan", {292, 293, 301, 302}},
        {"inertial always default requires costs where total forbidden",
         {295, 297, 296, 298, 299, 300, 304, 294}},
        {"false False time not non", {306, 306, 307, 285, 285}},
        {"true True Time FALSE nots caused1 goal_", {258, 258, 258, 258, 258, 258, 258}},
        {", . : - ~ + * = | ( ) ?", {262, 263, 264, 284, 284, 266, 267, 268, 269, 274, 275, 270}},
        {"== <> != < > <= >= =<", {276, 277, 277, 278, 279, 280, 281, 268, 278}},
        {"#maxint #int #succ _ _X", {286, 282, 283, 273, 273, 258}},
        {"12p p12 \"a b\"", {259, 258, 258, 258}},
        {"f % comment . \n g", {258, 258}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(planTokens(c.text), c.expected) << c.text;
}

TEST(PlanningScanner, TextsOfIdentifiersAndNumbers) {
    std::vector<std::string> texts;
    // The text is kept as written, with its quotes, inner line break and leading zeros. Nine
    // digits are the longest number taken; the ten in ErrorsAreReportedAndCounted are refused.
    planTokens("move \"two\nlines\" 007 123456789", &texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"move", "\"two\nlines\"", "007", "123456789"}));
}

TEST(PlanningScanner, LinesAreCountedOutsideQuotes) {
    Setting<int> line(lineNumber, 1);
    planTokens("a\nb\r\nc % x\n\"q\nq\" d");
    // Starting from 1, the line breaks after a, after b and after the comment make 4. The one
    // inside the quotes is not counted.
    EXPECT_EQ(lineNumber, 4);
}

// An error gives token 260, one message and one count, and scanning goes on behind the bad
// character. Thus an unclosed quote costs only the quote itself and `open` still comes out as a
// name, while an empty pair of quotes gives two errors. A carriage return is refused when no line
// feed follows it.
TEST(PlanningScanner, ErrorsAreReportedAndCounted) {
    struct Case {
        const char* text;
        std::vector<int> expected;
        int count;
        const char* message;
    } cases[] = {
        {"1234567890", {260}, 1, "Internal parser invocation: numeric constant 1234567890 is too long.\n"},
        {"#foo", {260, 258}, 1, "Internal parser invocation: syntax error (#).\n"},
        {"!", {260}, 1, "Internal parser invocation: syntax error (!).\n"},
        {"\"\"",
         {260, 260},
         2,
         "Internal parser invocation: syntax error (\").\nInternal parser invocation: syntax error (\").\n"},
        {"a\rb", {258, 260, 258}, 1, "Internal parser invocation: syntax error (\r).\n"},
        {"\"open", {260, 258}, 1, "Internal parser invocation: syntax error (\").\n"},
    };
    for (const Case& c : cases) {
        // The counter runs on through the whole process, so only the difference says something
        // about this case.
        int before = parseErrorCount;
        testing::internal::CaptureStderr();
        EXPECT_EQ(planTokens(c.text), c.expected) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.text;
        EXPECT_EQ(parseErrorCount - before, c.count) << c.text;
    }
}

TEST_F(PlanningTest, DeclarationsFillTheNameTables) {
    EXPECT_EQ(parsePlan("fluents: f. on(B,L) requires block(B). actions: move(B,L,X). wait."), 0) << errors;
    ASSERT_EQ(fluentTable.count(), 2u);
    EXPECT_EQ(fluentTable.name(1), "on");
    // The stored arity is one more than the number of arguments written: on(B,L) has 3 and wait
    // has 1. By contrast maxActionArity counts the written arguments, 3 for move(B,L,X).
    EXPECT_EQ(fluentTable.arity(1), 3u);
    ASSERT_EQ(actionTable.count(), 2u);
    EXPECT_EQ(actionTable.arity(0), 4u);
    EXPECT_EQ(actionTable.arity(1), 1u);
    EXPECT_EQ(maxActionArity, 3u);
    NameLookup wait = lookupName(actionTable, "wait"), none = lookupName(fluentTable, "wait");
    EXPECT_TRUE(wait.found);
    // Numbers start at 0 in the order of declaration. A failed look-up also gives 0, so `found`
    // must be read before the number is used.
    EXPECT_EQ(wait.number, 1u);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.number, 0u);
    // Both kinds share this list in the order of the text, so the two fluents stand at 0 and 1 and
    // the first action at 2.
    ASSERT_EQ(planDeclarations.size(), 4u);
    EXPECT_EQ(statementText(planDeclarations[1]), "fluents: on(B,L) requires block(B).");
    EXPECT_EQ(statementText(planDeclarations[2]), "actions: move(B,L,X).");
}

// The count matters as much as the message: f(a,b,_) is reported three times, once per argument,
// since _ is not accepted as a variable. A name may be declared once, whatever its kind or number
// of arguments. The word time is refused among the arguments and after requires, but allowed as a
// cost and after where.
TEST_F(PlanningTest, DeclarationChecks) {
    struct Case {
        const char* text;
        int count;
        const char* messages;
    } cases[] = {
        {"fluents: f(a,X).", 1, "Only variables allowed in action/fluent declaration"},
        {"fluents: f(a,b,_).", 3, "Only variables allowed in action/fluent declaration"},
        {"fluents: f. actions: f.", 1, "Action/Fluent name already in use"},
        {"fluents: f. f(X).", 1, "Action/Fluent name already in use"},
        {"fluents: f costs 1.", 1, "Costs not allowed for fluents"},
        {"actions: a costs c.", 1, "Action costs or cost levels should be 'time', a number, or a variable"},
        {"actions: a(time).", 1, "Keyword 'time' not allowed here"},
        {"actions: a requires f(time) costs 1.", 1, "Keyword 'time' not allowed here"},
        {"actions: a(X) costs time where f(X,time).", 0, ""},
    };
    for (const Case& c : cases) {
        // Without this the f of one case would still be declared in the next and give a name error
        // of its own.
        reset();
        EXPECT_EQ(parsePlan(c.text), c.count) << c.text << errors;
        EXPECT_NE(errors.find(c.messages), std::string::npos) << c.text << errors;
    }
}

// The check reports the clash but does not stop the registration, so f ends up in both tables.
// Code that runs after an error cannot rely on a name being of one kind only.
TEST_F(PlanningTest, RepeatedDeclarationIsStillAppended) {
    EXPECT_EQ(parsePlan("fluents: f. actions: f(X)."), 1);
    EXPECT_EQ(planDeclarations.size(), 2u);
    EXPECT_TRUE(isFluent("f"));
    EXPECT_TRUE(isAction("f"));
}

TEST_F(PlanningTest, CostTextsAndTheirPrinting) {
    EXPECT_EQ(parsePlan("actions: a(X) costs X. b costs 2:Y. c costs time where d(time)."), 0) << errors;
    ASSERT_EQ(planDeclarations.size(), 3u);
    // A cost without a level gets level 1, so X is stored as X:1. The word time becomes the
    // variable T$1, in the cost and in the where part alike, which ties the two together.
    EXPECT_EQ(*planDeclarations[0].costs, "X:1");
    EXPECT_EQ(*planDeclarations[1].costs, "2:Y");
    EXPECT_EQ(*planDeclarations[2].costs, "T$1:1");
    EXPECT_TRUE(costsUsed);
    // The level written in 2:Y sets this flag, and it then holds for the whole problem: a(X)
    // prints its added :1 as well.
    EXPECT_TRUE(costLevelsUsed);
    EXPECT_EQ(statementText(planDeclarations[0]), "actions: a(X) costs X:1.");
    EXPECT_EQ(statementText(planDeclarations[2]), "actions: c costs T$1:1 where d(T$1).");
    // With the flag off the printer drops the level; the stored text keeps it.
    costLevelsUsed = false;
    EXPECT_EQ(statementText(planDeclarations[0]), "actions: a(X) costs X.");
}

// The checks run while a statement is read, so a name must be declared before its use: `caused g.
// fluents: g.` fails although the declaration follows.
TEST_F(PlanningTest, StatementChecks) {
    struct Case {
        const char* text;
        const char* message;  // "" for none
    } cases[] = {
        {"always: caused false.", "Empty rules not allowed"},
        {"always: caused a.", "Only fluents can be caused"},
        {"always: caused g. fluents: g.", "Only fluents can be caused"},
        {"initially: caused f after a.", "No dynamic rules allowed in initial section"},
        {"always: executable f.", "Only actions allowed for A in rule: executable A if B"},
        {"always: executable a after f.", "No after part allowed in executable statements"},
        {"always: nonexecutable a after f.", "No after part allowed in nonexecutable statements"},
        {"always: nonexecutable f.", "Only actions allowed for A in rule: nonexecutable A if B"},
        {"always: nonexecutable not a.",
         "Negation as failure not allowed for A in rule: nonexecutable A if B"},
        {"always: inertial not f.", "Negation as failure not allowed for A in rule: inertial A if B after C"},
        {"always: total -f.", "True negation not allowed for A in rule: total A if B after C"},
        {"always: total a.", "Only fluents allowed for A in rule: total A if B"},
        {"always: default not f.", "Negation as failure not allowed for A in rule: default A"},
        {"always: forbidden.", "Empty rules not allowed"},
        {"always: caused f if g(time).", "Keyword 'time' not allowed here"},
        {"always: executable a. total f if g. caused f after a.", ""},
    };
    for (const Case& c : cases) {
        reset();
        // The prefix declares one fluent and one action, so an error comes from the statement
        // under test and not from an unknown name.
        std::string plan = std::string("fluents: f. actions: a. ") + c.text;
        int count = parsePlan(plan);
        // The empty message is found in any text, so for the last case this count of 0 is the real
        // check.
        EXPECT_EQ(count, *c.message ? 1 : 0) << c.text << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.text << errors;
    }
}

TEST_F(PlanningTest, StatementFormsExpandInLanguageQ) {
    ASSERT_EQ(parsePlan("fluents: f. g. h. actions: a. b.\n"
                        "always: inertial f, -g if h after a. default -f. nonexecutable a, b if f.\n"
                        "forbidden f after a. f. executable a if f. total h if f after b.\n"
                        "initially: caused f if g. -h."),
              0)
        << errors;
    // An inertial or default statement gives one rule per literal. For f the inertial rule asks
    // that f held before and that -f is not derived now; for -g the two signs change places. A
    // nonexecutable statement puts its whole action list into the after part of a single rule,
    // behind the condition: a, b if f gives `after f,a,b`.
    EXPECT_EQ(ruleTexts(), (std::vector<std::string>{
                               "caused f if h,not -f after a,f.",
                               "caused -g if h,not g after a,-g.",
                               "caused -f if not f.",
                               "caused false after f,a,b.",
                               "caused false if f after a.",
                               "caused f.",
                               "executable a if f.",
                               "total h if f after b.",
                               "caused f if g.",
                               "caused -h.",
                           }));
    // The first statement takes up two places, so the executable rule is at 6 and the initial
    // section starts at 8.
    EXPECT_FALSE(planRules[0].initialSection);
    EXPECT_TRUE(planRules[6].executableOrTotal);
    EXPECT_TRUE(planRules[8].initialSection);
}

TEST_F(PlanningTest, ExecutableInAnInitialSectionIsNotInitial) {
    ASSERT_EQ(parsePlan("fluents: f. actions: a. initially: executable a. caused f."), 0) << errors;
    // The mark belongs to the rule and not just to the section: the executable statement goes
    // without it, and the caused rule after it in the same section still gets it.
    EXPECT_FALSE(planRules[0].initialSection);
    EXPECT_TRUE(planRules[1].initialSection);
}

TEST_F(PlanningTest, EmptyListsRegisterWhatTheirRuleGives) {
    // These forms make one rule per literal, so an empty list makes none and there is nothing to
    // complain about, with or without a condition.
    EXPECT_EQ(parsePlan("fluents: f. always: inertial. default. inertial if f."), 0) << errors;
    EXPECT_TRUE(planRules.empty());
    // This form makes one rule however long its list is, so the condition alone is enough for a
    // constraint. The fluent f is still known from the first text, as parsePlan does not reset.
    EXPECT_EQ(parsePlan("always: nonexecutable if f."), 0) << errors;
    EXPECT_EQ(ruleTexts(), std::vector<std::string>{"caused false after f."});
    // With neither actions nor a condition the single rule has no body left, and that is an error.
    EXPECT_EQ(parsePlan("always: nonexecutable."), 1);
    EXPECT_NE(errors.find("Empty rules not allowed"), std::string::npos);
}

// The leading comma adds no literal: the rule has two and the goal one.
TEST_F(PlanningTest, LiteralListsMayBeginWithAComma) {
    EXPECT_EQ(parsePlan("fluents: f. g. always: caused f if , g, not f. goal: , f?"), 0) << errors;
    EXPECT_EQ(ruleTexts(), std::vector<std::string>{"caused f if g,not f."});
    EXPECT_EQ(planGoal.size(), 1u);
}

TEST_F(PlanningTest, LanguageCRestrictionsAndExpansions) {
    Setting<FrontEndState> c(frontEndState, FRONTEND_PLAN_C);
    Setting<int> plain(planningMode, 0);
    ASSERT_EQ(parsePlan("fluents: f requires d. actions: a.\nalways: inertial f. default f."), 0) << errors;
    // The first two rules come from the declarations themselves: a fluent gives a total rule with
    // its requires part as the condition, an action an executable rule. The inertial and default
    // forms do without default negation here, which this language refuses: default f becomes
    // `caused f if f`.
    EXPECT_EQ(ruleTexts(), (std::vector<std::string>{"total f if d.", "executable a.",
                                                     "caused f if f after f.", "caused f if f."}));
    // The total rule counts as initial although no initially section was opened.
    EXPECT_TRUE(planRules[0].initialSection);
    EXPECT_FALSE(planRules[1].initialSection);

    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"always: caused f if not f.", "Negation as failure not allowed in Planning Language C"},
        {"always: executable a.", "Executable not allowed in Frontend -FPc"},
        {"always: total f.", "Total not allowed in Frontend -FPc"},
        {"always: securePlan.", "Secure Planning not allowed in Frontend -FPc"},
        {"actions: b costs 1.", "Costs not allowed inPlanning Language C"},
        {"always: inertial f if f.", "inertial ... if... after ... not allowed in Frontend -FPc"},
    };
    // The executable and total statements are refused when written, even though the declarations
    // produce such rules on their own.
    for (const Case& k : cases) {
        // Only the problem is forgotten. The language and the mode are no part of reset(), so the
        // cases still run in language C.
        reset();
        EXPECT_EQ(parsePlan(std::string("fluents: f. actions: a. ") + k.text), 1) << k.text << errors;
        EXPECT_NE(errors.find(k.message), std::string::npos) << k.text << errors;
    }
}

TEST_F(PlanningTest, NoConcurrencyAndSecurePlan) {
    // The fixture starts with a minimum and a maximum of 0, and here the statement sets the
    // maximum to 1.
    EXPECT_EQ(parsePlan("always: noConcurrency."), 0);
    EXPECT_EQ(planmaxactions, 1u);
    {
        // A maximum that is already set is kept, even one above 1.
        Setting<unsigned> three(planmaxactions, 3u);
        parsePlan("always: noConcurrency.");
        EXPECT_EQ(planmaxactions, 3u);
    }
    {
        // With a minimum of 1 the maximum stays at 0.
        Setting<unsigned> one(planminactions, 1u), none(planmaxactions, 0u);
        parsePlan("always: noConcurrency.");
        EXPECT_EQ(planmaxactions, 0u);
    }
    // The statement turns mode 4 of the fixture into 5; mode 2 below stays as it is.
    parsePlan("always: securePlan.");
    EXPECT_EQ(planningMode, 5);
    Setting<int> optimistic(planningMode, 2);
    parsePlan("always: securePlan.");
    EXPECT_EQ(planningMode, 2);
}

TEST_F(PlanningTest, NumbersAndTheIntegerBound) {
    Setting<int> largest(largestInteger, -1);
    EXPECT_EQ(parsePlan("fluents: f. always: caused f if 7 < 12, +(1,2,X), X = 3 * 4."), 0) << errors;
    // The largest number read so far is remembered, starting from the -1 set above.
    EXPECT_EQ(largestInteger, 12);
    // Comparisons and arithmetic are stored as prefix atoms, the result last: X = 3 * 4 becomes
    // *(3,4,X).
    EXPECT_EQ(ruleTexts(), std::vector<std::string>{"caused f if <(7,12),+(1,2,X),*(3,4,X)."});
    // The fixture sets the bound to -1, which stands for no bound, so #maxint has no value to
    // take.
    EXPECT_EQ(parsePlan("always: caused f if X < #maxint."), 1);
    EXPECT_NE(errors.find("#maxint used but no upper integer bound (option -N) given"), std::string::npos);
    Setting<int> five(maxint, 5);
    EXPECT_EQ(parsePlan("always: caused f if X < 6, Y <> #maxint, #succ(X,Y), #int(X)."), 1);
    EXPECT_EQ(errors, "Internal parser invocation: number outside of given integer range.\n");
    // #maxint is replaced by the bound, 5, during reading, and <> is printed as !=. The 6 is
    // reported as out of range, yet the rule is stored with it.
    EXPECT_EQ(ruleTexts().back(), "caused f if <(X,6),!=(Y,5),#succ(X,Y),#int(X).");
}

// There is one goal at a time. A new one takes the place of the old with a warning that prints
// both, and the warning goes to standard error without raising the error count.
TEST_F(PlanningTest, GoalsReplaceEarlierGoals) {
    EXPECT_EQ(parsePlan("fluents: f. g(X). goal: f, not g(a)? (2)"), 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(goalLength, 2);
    ASSERT_EQ(planGoal.size(), 2u);
    EXPECT_TRUE(planGoal[1].defaultNegation);
    parsePlan("goal: g(b)? (1)");
    EXPECT_EQ(errors, "Warning: goal: g(b)? (1) replaces goal: f,not g(a)? (2)\n");
    parsePlan("goal: f?");
    // A goal written without a length prints as 0, while goalLength is -1.
    EXPECT_EQ(errors, "Warning: goal: f? (0) replaces goal:g(b)? (1)\n");
    EXPECT_EQ(goalLength, -1);
    // A length given by the option beats the one in the text: the 3 is ignored, goalLength stays
    // -1, and both goals print 5, even the earlier one that printed 0 before.
    Setting<int> five(planlength, 5);
    parsePlan("goal: g(c)? (3)");
    EXPECT_EQ(errors, "Warning: goal: g(c)? (5) replaces goal: f? (5)\n");
    EXPECT_EQ(goalLength, -1);
    // An empty goal clears the list, so the f? that follows replaces nothing and gives no warning.
    parsePlan("goal: ?");
    EXPECT_TRUE(planGoal.empty());
    parsePlan("goal: f?");
    EXPECT_EQ(errors, "");
}

TEST_F(PlanningTest, SyntaxErrorSkipsTheRestOfTheFile) {
    // The error production counts once, and once more for every token it
    // skips, so a file with an error always ends the run after reading.
    struct Case {
        const char* text;
        unsigned rules;
        const char* messages;
    } cases[] = {
        {"fluents: f. always: f. caused f if g g. f. f.", 1, "Internal parser invocation: syntax error.\n"},
        {"fluents: f. always: f @ f.", 1,
         "Internal parser invocation: syntax error (@).\nInternal parser invocation: syntax error.\n"},
        {"fluents: actions: a.", 0, "Internal parser invocation: syntax error.\n"},
        {"fluents: f. always: f", 1, "Internal parser invocation: syntax error.\n"},
        {"goal: f? (#maxint)", 0, "Internal parser invocation: syntax error.\n"},
    };
    // What was registered before the error stays, and statements after it are lost: in the first
    // case one f is kept and the two at the end are skipped. A bare f is registered before its
    // full stop is read, which is why `f @ f.` and the text that stops after f still leave one
    // rule.
    for (const Case& c : cases) {
        reset();
        // The exact count depends on how many tokens are skipped, so only its sign is checked; the
        // message appears once all the same.
        EXPECT_GT(parsePlan(c.text), 0) << c.text;
        EXPECT_EQ(planRules.size(), c.rules) << c.text;
        EXPECT_EQ(errors, c.messages) << c.text;
    }
    reset();
    // A text without any statement is valid input.
    EXPECT_EQ(parsePlan(""), 0);
    EXPECT_EQ(errors, "");
}

TEST_F(PlanningTest, StatementPrinter) {
    ASSERT_EQ(
        parsePlan("fluents: f(X). actions: a(X) requires d(X) costs 2:1 where e(X).\n"
                  "always: caused false if f(x), not -f(y) after a(x). total f(x). executable a(y) if f(y)."),
        0)
        << errors;
    // The level is shown because writing 2:1 set costLevelsUsed. The parts come out in the order
    // in which they were written, so for this declaration the print equals the source.
    EXPECT_EQ(statementText(planDeclarations[1]), "actions: a(X) requires d(X) costs 2:1 where e(X).");
    EXPECT_EQ(ruleTexts(), (std::vector<std::string>{"caused false if f(x),not -f(y) after a(x).",
                                                     "total f(x).", "executable a(y) if f(y)."}));
}
