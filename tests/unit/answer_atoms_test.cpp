// The atoms an answer shows: the selection by internal predicates, -filter
// and -pfilter, the separators across the three sources, atom numbers with
// -satlike and the hidden object argument.
#include <gtest/gtest.h>

#include <sstream>

#include "driver/output.h"
#include "model/atomstore.h"
#include "model/atomwriter.h"
#include "model/ground.h"
#include "model/settings.h"
#include "test_util.h"

namespace {

// Restores the output settings that a case changes.
struct OutputSettings {
    ~OutputSettings() {
        filter.clear();
        pfilter.clear();
        objectsPresent = false;
    }
};

ATOMSTORE storeOf(std::initializer_list<ATOM> atoms) {
    ATOMSTORE store;
    for (const ATOM& a : atoms) store.add(a);
    return store;
}

}  // namespace

TEST(AnswerAtoms, StoreSelectionAndSeparators) {
    // Predicates registered in this order, so the store walks them so.
    const ATOMSTORE store =
        storeOf({ATOM("selp", std::vector<TERM>{n(1)}, KIND_OPEN),
                 ATOM("-selp", std::vector<TERM>{n(2)}, KIND_OPEN), ATOM("selq", nullptr, KIND_OPEN),
                 ATOM("__selx", nullptr, KIND_OPEN), ATOM("-selr", nullptr, KIND_OPEN)});
    struct Row {
        std::set<std::string> filter, pfilter;
        bool printedBefore;
        const char* text;
        bool result;
    } rows[] = {
        {{}, {}, false, "selp(1), -selp(2), selq, -selr", true},
        {{}, {}, true, ", selp(1), -selp(2), selq, -selr", true},
        {{"selp"}, {}, false, "selp(1), -selp(2)", true},
        {{}, {"selp"}, false, "selp(1)", true},
        {{"selr"}, {"selq"}, false, "selq, -selr", true},
        {{}, {"-selr", "__selx"}, false, "", false},  // -pfilter never shows a negated or internal atom
        {{"nosuch"}, {}, true, "", true},
    };
    for (const Row& r : rows) {
        std::ostringstream out;
        EXPECT_EQ(store.print(out, {r.filter, r.pfilter}, r.printedBefore), r.result) << r.text;
        EXPECT_EQ(out.str(), r.text);
    }
}

TEST(AnswerAtoms, OnlyInternalAtomsPrintNothing) {
    const ATOMSTORE store = storeOf({ATOM("__intonly", std::vector<TERM>{n(1)}, KIND_OPEN)});
    std::ostringstream out;
    const std::set<std::string> none;
    EXPECT_FALSE(store.print(out, {none, none}, false));
    EXPECT_TRUE(store.print(out, {none, none}, true));
    EXPECT_EQ(out.str(), "");
}

TEST(AnswerAtoms, ThreeSourcesShareTheSeparators) {
    const ATOMSTORE facts = storeOf({ATOM("srcf", nullptr, KIND_OPEN)});
    const ATOMSTORE derived = storeOf({ATOM("srcd", std::vector<TERM>{n(1)}, KIND_OPEN)});
    const ATOMSTORE internalOnly = storeOf({ATOM("__srci", nullptr, KIND_OPEN)});
    const uint32_t a = groundAtoms.intern(ATOM("srca", std::vector<TERM>{n(7)}, KIND_OPEN));
    const uint32_t b = groundAtoms.intern(ATOM("srcb", nullptr, KIND_OPEN));
    INTERPRETATION model(groundAtoms.size(), 0);
    model.value[a] = VALUE_TRUE_BY_CHOICE;
    model.value[b] = VALUE_MUST_BE_TRUE;  // not true yet
    const std::string atomA = "srca(7)", numberA = std::to_string(a);
    struct Row {
        const ATOMSTORE *facts, *derived;
        bool numbered;
        std::string text;
    } rows[] = {
        {&facts, &derived, false, "{srcf, srcd(1), " + atomA + "}"},
        {nullptr, &derived, false, "{srcd(1), " + atomA + "}"},
        {nullptr, &internalOnly, false, "{" + atomA + "}"},
        {&facts, nullptr, true, "{srcf, " + numberA + "}"},
    };
    for (const Row& r : rows) {
        std::ostringstream out;
        printAnswerAtoms(out, r.facts, r.derived, &model, r.numbered);
        EXPECT_EQ(out.str(), r.text);
    }
}

// With objects every source leaves the object argument out, also the
// interpretation's atoms; numbered atoms stay numbers.
TEST(AnswerAtoms, ObjectArgumentIsLeftOutInEverySource) {
    OutputSettings restore;
    const TERM object = c("objo");
    ATOM("-objm", nullptr, KIND_UNCHECKED);  // the complement marks objm as an object predicate
    const ATOMSTORE facts = storeOf({ATOM("objm", std::vector<TERM>{object, n(1)}, KIND_UNCHECKED)});
    const ATOMSTORE derived = storeOf({ATOM("objm", std::vector<TERM>{object, n(2)}, KIND_UNCHECKED)});
    const uint32_t a = groundAtoms.intern(ATOM("objm", std::vector<TERM>{object, n(3)}, KIND_UNCHECKED));
    INTERPRETATION model(groundAtoms.size(), 0);
    model.value[a] = VALUE_TRUE;
    objectsPresent = true;
    std::ostringstream out, numbered;
    printAnswerAtoms(out, &facts, &derived, &model, false);
    EXPECT_EQ(out.str(), "{objm(1), objm(2), objm(3)}");
    printAnswerAtoms(numbered, &facts, &derived, &model, true);
    EXPECT_EQ(numbered.str(), "{objm(1), objm(2), " + std::to_string(a) + "}");
}

// An atom that holds in several objects shows once, where it comes first,
// across the sources and also as a number; atoms of a predicate without
// complement keep their first argument and stay apart.
TEST(AnswerAtoms, AtomOfSeveralObjectsShowsOnce) {
    OutputSettings restore;
    const TERM o1 = c("dupo1"), o2 = c("dupo2"), o3 = c("dupo3");
    ATOM("-dupm", nullptr, KIND_UNCHECKED);
    const ATOMSTORE facts = storeOf({ATOM("dupm", std::vector<TERM>{o1, n(1)}, KIND_UNCHECKED),
                                     ATOM("dups", std::vector<TERM>{o1, n(1)}, KIND_UNCHECKED),
                                     ATOM("dups", std::vector<TERM>{o2, n(1)}, KIND_UNCHECKED)});
    const ATOMSTORE derived = storeOf({ATOM("dupm", std::vector<TERM>{o2, n(1)}, KIND_UNCHECKED),
                                       ATOM("dupm", std::vector<TERM>{o1, n(2)}, KIND_UNCHECKED)});
    const uint32_t again = groundAtoms.intern(ATOM("dupm", std::vector<TERM>{o3, n(2)}, KIND_UNCHECKED));
    const uint32_t fresh = groundAtoms.intern(ATOM("dupm", std::vector<TERM>{o3, n(4)}, KIND_UNCHECKED));
    INTERPRETATION model(groundAtoms.size(), 0);
    model.value[again] = VALUE_TRUE;
    model.value[fresh] = VALUE_TRUE;
    objectsPresent = true;
    std::ostringstream out, numbered;
    printAnswerAtoms(out, &facts, &derived, &model, false);
    EXPECT_EQ(out.str(), "{dupm(1), dups(dupo1,1), dups(dupo2,1), dupm(2), dupm(4)}");
    printAnswerAtoms(numbered, &facts, &derived, &model, true);
    EXPECT_EQ(numbered.str(),
              "{dupm(1), dups(dupo1,1), dups(dupo2,1), dupm(2), " + std::to_string(fresh) + "}");
}
