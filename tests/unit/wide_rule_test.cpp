// Rules with a body part (or a head) too long for the 16-bit counters of their
// record keep their counters and head bounds in a wide record. Each program shape here is
// searched once with short parts and once with parts far past 65,535 atoms:
// both must hand over the same answer sets, seen on the atoms outside the
// long parts. A counter cut to 16 bits wraps and fires or closes the long
// rule at the wrong time, which changes them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "generator_fixture.h"
#include "test_util.h"

namespace {

// Past 65,535, and not a multiple of 65,536 apart from it.
constexpr int WIDE = 70001;

// "name1 separator name2 ... nameN" with `suffix` after each name.
std::string listed(const std::string& name, int n, const std::string& separator,
                   const std::string& suffix = "") {
    std::string text;
    for (int i = 1; i <= n; ++i) text += (i > 1 ? separator : "") + name + std::to_string(i) + suffix;
    return text;
}

// One statement per i in 1..n, each `statement` with "#" replaced by i.
std::string each(const std::string& statement, int n) {
    std::string text;
    const size_t at = statement.find('#');
    for (int i = 1; i <= n; ++i)
        text += statement.substr(0, at) + std::to_string(i) + statement.substr(at + 1) + " ";
    return text;
}

struct Seen {
    GroundFixture* program;
    std::vector<std::string> watched;
    std::vector<std::string> models;
};
Seen* seen = nullptr;

// Each answer set as the watched names true in it.
bool record(MODELGENERATOR*, const ATOMSTORE*, const INTERPRETATION* model) {
    std::string m;
    for (const std::string& name : seen->watched)
        if (model->isTrue(seen->program->atom(name))) m += (m.empty() ? "" : " ") + name;
    seen->models.push_back("{" + m + "}");
    return true;
}

// The answer sets of the program in the order handed over, by the rule scan
// (the look-ahead would try every atom of the long parts at every choice).
std::vector<std::string> answerSets(const std::string& text, const std::vector<std::string>& watched) {
    GroundAtomsRestored restore;
    GroundFixture program(text);
    Seen s{&program, watched, {}};
    seen = &s;
    GeneratorSettings settings = program.settings(true);
    settings.modelCallback = record;
    settings.options.lookahead = false;
    MODELGENERATOR g(settings);
    g.run();
    return s.models;
}

// The program shapes, each over the length of its long part, with the atoms
// outside it and the answer sets seen on them, sorted.
struct Shape {
    const char* name;
    std::function<std::string(int)> program;
    std::vector<std::string> watched;
    std::vector<std::string> expected;
};
const std::vector<Shape> shapes = {
    // The body turns true one atom at a time; its last atom z decides it.
    {"positive body",
     [](int n) {
         return "x v y. z v w :- x. " + each("p# :- x.", n) + "a :- " + listed("p", n, ", ") + ", z.";
     },
     {"a", "w", "x", "y", "z"},
     {"{a x z}", "{w x}", "{y}"}},
    // Must-be-true body atoms first count as open, then as true.
    {"positive body of must-be-true atoms",
     [](int n) {
         return "x v y. z v w :- x. " + each("p# v q# :- x.", n) + each(":- x, not p#.", n) + "a :- " +
                listed("p", n, ", ") + ", z.";
     },
     {"a", "w", "x", "y", "z"},
     {"{a x z}", "{w x}", "{y}"}},
    // The body turns true as the atoms of its negative part turn false.
    {"negative body",
     [](int n) {
         return "x v y. z v w :- y. " + each("q# :- x.", n) + "c :- not w, " + listed("not q", n, ", ") + ".";
     },
     {"c", "w", "x", "y", "z"},
     {"{c y z}", "{w y}", "{x}"}},
    // The head stands in the head pool through the wide record: every
    // head atom but the last is false, and the last one must hold once
    // the long body is true. (A head itself that long would give the
    // ground dependency graph more head-to-head edges than memory holds.)
    {"head of a long body",
     [](int n) {
         return "x v y. z v w :- x. " + each("p# :- x.", n) + listed("h", 6, " v ") + " :- " +
                listed("p", n, ", ") + ", z. " + each(":- h#.", 5) + "last :- h6.";
     },
     {"last", "w", "x", "y", "z"},
     {"{last x z}", "{w x}", "{y}"}},
    // A must-be-true head atom turns true once the long body is true;
    // h1 has a second support, so it can stay must-be-true in the open rule.
    {"must-be-true head of a long body",
     [](int n) {
         return "x v y. z v w :- x. t v s :- x. h1 :- t. " + each("p# :- x.", n) + listed("h", 6, " v ") +
                " :- " + listed("p", n, ", ") + ", z. :- z, not h3. last :- h3.";
     },
     {"h1", "h3", "last", "s", "t", "w", "x", "y", "z"},
     {"{h1 t w x}", "{h3 last s x z}", "{s w x}", "{y}"}},
};

}  // namespace

TEST(WideRule, LongPartsGiveTheAnswerSetsOfShortOnes) {
    for (const Shape& shape : shapes)
        for (int n : {3, WIDE}) {
            std::vector<std::string> got = answerSets(shape.program(n), shape.watched);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, shape.expected) << shape.name << " with " << n << " atoms";
        }
}

// The counters of the wide records against their recount from the values:
// after the first choice, after each watched atom made must-be-true on a level
// of its own, and once every level is undone.
TEST(WideRule, CountersMatchTheirRecountOnEveryLevel) {
    for (const Shape& shape : shapes) {
        GroundAtomsRestored restore;
        GroundFixture program(shape.program(WIDE));
        std::unique_ptr<MODELGENERATOR> g = program.generator(true);
        INTERPRETATION I(groundAtoms.size(), program.levels);
        ASSERT_TRUE(g->initialize(I) && g->propagate(I)) << shape.name;
        I.recording = true;
        EXPECT_FALSE(g->recountProgram(I, true)) << shape.name << " at the start";
        g->openLevel(I);
        g->assignTrueFromUndefined(program.atom("x"), I);
        ASSERT_TRUE(g->propagate(I)) << shape.name;
        EXPECT_FALSE(g->recountProgram(I, true)) << shape.name << " with x";
        for (const std::string& name : shape.watched) {
            if (I.value[program.atom(name)] != VALUE_UNDEFINED) continue;
            g->openLevel(I);
            g->assignMustBeTrue(program.atom(name), I);
            if (g->propagate(I))
                EXPECT_FALSE(g->recountProgram(I, true)) << shape.name << " with " << name;
            else
                g->undoLevel(I);
        }
        while (g->level > 0) g->undoLevel(I);
        EXPECT_FALSE(g->recountProgram(I, true)) << shape.name << " undone";
    }
}
