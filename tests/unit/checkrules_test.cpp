// The checker's flat rule form against the rule-by-rule definitions it replaces: on random programs,
// interpretations and rule lists, the worklist removal reaches the fixpoint of repeated removal
// passes, and the translation gives the same check rules in the same order.
#include "checker/checkrules.h"

#include <gtest/gtest.h>

#include <random>

#include "random_programs.h"

namespace {

bool trueOrMustBeTrue(const INTERPRETATION& I, uint32_t atom) {
    return I.isTrueOrMustBeTrue(atom);
}

// A rule supports a head atom in the set when its body holds without the set and no other head
// atom is true or must-be-true.
bool referencePass(const std::vector<const GRULE*>& rules, const INTERPRETATION& I,
                   std::vector<uint8_t>& set) {
    bool changed = false;
    for (const GRULE* r : rules) {
        bool holds = true;
        for (const GLITERAL& l : r->body)
            holds &=
                l.negative ? !trueOrMustBeTrue(I, l.atom) : I.value[l.atom] != VALUE_FALSE && !set[l.atom];
        if (!holds) continue;
        for (size_t p = 0; p < r->head.size(); ++p) {
            bool otherTrue = false;
            for (size_t q = 0; q < r->head.size(); ++q)
                otherTrue |= q != p && trueOrMustBeTrue(I, r->head[q]);
            if (set[r->head[p]] && !otherTrue) set[r->head[p]] = 0, changed = true;
        }
    }
    return changed;
}

// The check rule of a rule, as "inSet|trueHead" atom lists, or "" when it drops out.
std::string referenceCheckRule(const GRULE& r, const INTERPRETATION& I, const std::vector<uint8_t>& set) {
    bool headInSet = false;
    for (const GLITERAL& l : r.body) {
        if (l.negative ? trueOrMustBeTrue(I, l.atom) : I.value[l.atom] == VALUE_FALSE) return "";
        for (uint32_t h : r.head)
            if (!l.negative && h == l.atom) return "";
    }
    for (uint32_t h : r.head) {
        if (trueOrMustBeTrue(I, h) && !set[h]) return "";
        headInSet |= set[h] != 0;
    }
    if (!headInSet) return "";
    std::string s;
    for (const GLITERAL& l : r.body.positive())
        if (set[l.atom]) s += std::to_string(l.atom) + " ";
    s += "|";
    for (uint32_t h : r.head)
        if (trueOrMustBeTrue(I, h)) s += std::to_string(h) + " ";
    return s;
}

}  // namespace

TEST(CheckRules, RemovalAndTranslationAgreeWithTheRuleByRuleDefinitions) {
    std::mt19937 rng(20261216);
    const int32_t values[] = {VALUE_UNDEFINED, VALUE_FALSE, VALUE_MUST_BE_TRUE, VALUE_TRUE,
                              VALUE_TRUE_BY_CHOICE};
    for (int round = 0; round < 300; ++round) {
        GroundFixture program(randomProgram(rng, 3 + (int)(rng() % 5)));
        CheckRules flat;
        flat.build(program.rules);
        ASSERT_TRUE(flat.isBuiltFor(program.rules));
        for (int trial = 0; trial < 8; ++trial) {
            INTERPRETATION I(groundAtoms.size(), 0);
            for (const std::string& name : program.names) I.value[program.atom(name)] = values[rng() % 5];
            // The whole program, or a random sub-list in program order over a random part of the atoms.
            const bool whole = trial % 2 == 0;
            std::vector<uint32_t> ids;
            std::vector<const GRULE*> list;
            for (uint32_t r = 0; r < program.rules.size(); ++r) {
                if (!whole && rng() % 3 == 0) continue;
                ids.push_back(r);
                list.push_back(&program.rules[r]);
            }
            std::vector<uint8_t> set(groundAtoms.size(), 0);
            uint32_t count = 0;
            for (const std::string& name : program.names) {
                const uint32_t a = program.atom(name);
                if (I.isTrueOrMustBeTrue(a) && (whole || rng() % 4 != 0)) set[a] = 1, ++count;
            }
            std::vector<uint8_t> expected = set;
            while (referencePass(list, I, expected)) {
            }

            const uint32_t before = count;
            flat.classify(ids, I, set);
            const bool removed = flat.removeSupported(I, set, count);
            EXPECT_EQ(set, expected) << "round " << round << " trial " << trial;
            uint32_t left = 0;
            for (uint8_t in : set) left += in;
            EXPECT_EQ(count, left);
            EXPECT_EQ(removed, count != before);

            std::string translated, reference;
            for (const GRULE* r : list) {
                const std::string s = referenceCheckRule(*r, I, set);
                if (!s.empty()) reference += s + "; ";
            }
            // The flag of open() says whether any body atom follows.
            struct TextSink {
                std::string& text;
                bool inHead = false, noBodyAtom = false, bodyAtomSeen = false;
                void open(bool none) { inHead = bodyAtomSeen = false, noBodyAtom = none; }
                void bodyAtom(uint32_t a) {
                    bodyAtomSeen = true;
                    text += std::to_string(a) + " ";
                }
                void headAtom(uint32_t h) {
                    if (!inHead) text += "|";
                    inHead = true;
                    text += std::to_string(h) + " ";
                }
                void close() {
                    EXPECT_EQ(noBodyAtom, !bodyAtomSeen);
                    text += inHead ? "; " : "|; ";
                }
            } sink{translated};
            flat.translate(I, set, sink);
            EXPECT_EQ(translated, reference) << "round " << round << " trial " << trial;
        }
    }
}
