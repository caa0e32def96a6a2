// Objects with inheritance as the parser records them: where their statements
// go, parent lookup, duplicate names, strict rules, and the override marks.
#include "language/objects.h"

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "language/parse_error.h"
#include "language/rule_input.h"
#include "test_util.h"

namespace {

// Parses generated text; returns whether no counted error arose and what went
// to standard error.
std::pair<bool, std::string> parse(const std::string& program) {
    std::ostringstream text;
    text << program;
    testing::internal::CaptureStderr();
    bool ok = parseProgramText(text);
    return {ok, testing::internal::GetCapturedStderr()};
}

std::string marks(const OBJECT& object) {
    std::string text;
    for (const ATOM& atom : *object.overridden) text += printed(atom) + " ";
    return text;
}

std::string rulesOf(const std::vector<RULE>& rules) {
    std::string text;
    for (const RULE& rule : rules) text += printed(rule) + " ";
    return text;
}

}  // namespace

// Each program declares its objects a, b, ... (named after the case); the
// expected marks are those of its first two objects.
TEST(ObjectMarks, ComplementIsMarkedWhereAncestorsDefineItUpToRenaming) {
    struct Case {
        const char* program;
        const char* marksOfFirst;
        const char* marksOfSecond;
    } cases[] = {
        // p(_1) of a and the complement p(_0) of -p(_0) in b differ only in their variables.
        {"a1 { r1(Z) v p1(X) :- q1(X, Z). } b1 : a1 { -p1(Y) :- q1(Y, Y). }", "p1(_1) ", ""},
        {"a2 { p2(X, X) :- q2(X). } b2 : a2 { -p2(X, Y) :- q2(X), q2(Y). }", "", ""},
        {"a3 { p3(X) :- q3(X). } b3 : a3 { -p3(k). }", "", ""},
        {"a4 { p4(k). } b4 : a4 { -p4(X) :- q4(X). }", "", ""},
        // Both of a's ways of writing p(X) are marked, each as a writes it.
        {"a5 { p5(X) :- q5(X). r5(Y) v p5(Z) :- q5(Y), q5(Z). } b5 : a5 { -p5(W) :- q5(W). }",
         "p5(_0) p5(_1) ", ""},
        // Every ancestor that defines the atom is marked, depth first.
        {"a6 { p6(1). } b6 : a6 { p6(1). } c6 : b6 { -p6(1). }", "p6(1) ", "p6(1) "},
        // A parent that has the mark already is skipped with its ancestors only.
        {"a7 { p7(1). } b7 { p7(1). } c7 : a7 { -p7(1). } d7 : a7, b7 { -p7(1). }", "p7(1) ", "p7(1) "},
        {"a8 { p8(1). } b8 : a8 { } c8 : b8 { -p8(1). } d8 : b8, a8 { -p8(1). }", "p8(1) ", ""},
        // Without a parent list nothing is marked. A fact of an IDB predicate is
        // a rule of its object, marked like any other.
        {"a9 { p9(1). } b9 { -p9(1). }", "", ""},
        {"p10(X) :- q10(X). a10 { p10(1). } b10 : a10 { -p10(1). } c10 : a10 { -p10(X) :- q10(X). }",
         "p10(1) ", ""},
    };
    for (const Case& c : cases) {
        size_t first = objects.size();
        auto [ok, errors] = parse(c.program);
        ASSERT_TRUE(ok) << c.program << "\n" << errors;
        EXPECT_EQ(marks(objects[first]), c.marksOfFirst) << c.program;
        EXPECT_EQ(marks(objects[first + 1]), c.marksOfSecond) << c.program;
    }
}

TEST(ObjectStatements, FactsFollowTheirPredicateIntoTheRulesOfTheirObject) {
    size_t first = objects.size(), rules = IDB.size();
    ASSERT_TRUE(parse("fp(0). fa { fp(2). fp(1). fs(1). fr(1). fr(X) :- fq(X). } fb : fa { fp(3). }\n"
                      "fp(X) :- fq(X).")
                    .first);
    const OBJECT &a = objects[first], &b = objects[first + 1];
    EXPECT_EQ(rulesOf(*a.rules), "fr(1). fr(_0) :- fq(_0). fp(1). fp(2). ");
    EXPECT_EQ(rulesOf(*b.rules), "fp(3). ");
    EXPECT_EQ(rulesOf(std::vector<RULE>(IDB.begin() + (long)rules, IDB.end())), "fp(0). fp(_0) :- fq(_0). ");
    EXPECT_EQ(a.facts->size(), 1u);  // fs(1)
    EXPECT_TRUE(b.facts->empty());
    EXPECT_TRUE(EDB.predicateRange((uint32_t)PREDICATES::find("fp")).empty());
}

TEST(ObjectStatements, ConstraintsAndStrictRulesBelongToNoDeclaredObject) {
    size_t first = objects.size(), rules = IDB.size(), constraintCount = constraints.size();
    strictRulesSeen = false;
    ASSERT_TRUE(parse("sa { sp(X) :- sq(X), #count{Y : sr(Y, X)} > 1! st :- sq(1). :- sq(2). }").first);
    const OBJECT& a = objects[first];
    EXPECT_TRUE(strictRulesSeen);
    EXPECT_EQ(currentObject, 0);
    // The auxiliary rule of the strict rule's aggregate stays with the object.
    ASSERT_EQ(a.rules->size(), 2u);
    EXPECT_EQ(PREDICATES::name((*a.rules)[0].head[0].predicate).substr(0, 4), "aux#");
    EXPECT_EQ(printed((*a.rules)[1]), "st :- sq(1).");
    ASSERT_EQ(IDB.size(), rules + 1);
    EXPECT_EQ(printed(IDB.back().head[0]), "sp(_0)");
    ASSERT_EQ(constraints.size(), constraintCount + 1);
    EXPECT_EQ(printed(constraints.back()), ":- sq(2).");
}

TEST(ObjectDeclarations, ParentsAreLookedUpByNameAndNamesAreUnique) {
    size_t first = objects.size();
    auto [ok, errors] = parse("pa { pp. } pb : pc, pa { pq. } pa { pr. } pd : pa { }");
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors,
              "Internal parser invocation: Undefined object identifier.\n"
              "Internal parser invocation: Duplicate object identifier.\n");
    ASSERT_EQ(objects.size(), first + 4);
    EXPECT_FALSE(objects[first].parents.has_value());
    EXPECT_EQ(objects[first + 1].parents, std::vector<int>{(int)first});
    EXPECT_EQ(objects[first + 3].parents, std::vector<int>{(int)first});
    EXPECT_EQ(objects[first + 2].id, objects[first].id);
    EXPECT_EQ(currentObject, 0);

    // An object cannot be its own parent: it is registered after its parents.
    std::tie(ok, errors) = parse("pe : pe { }");
    EXPECT_FALSE(ok);
    EXPECT_EQ(errors, "Internal parser invocation: Undefined object identifier.\n");
    EXPECT_EQ(objects.back().parents, std::vector<int>{});
}
