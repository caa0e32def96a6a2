// Differential test of the magic-sets rewriting through the cautious route:
// seeded random normal programs without constraints, positive and then with
// stratified negation, are solved by the quarn binary with the query
// "q(c), u?" (u undefined, so basic rewriting deletes the query's constraint
// and the rewriting runs), with and without -OMS; q(c) must be in the
// evidence exactly when it is without the rewriting. Each kind runs 120
// programs in the release build and 24 under the sanitizers.
//
// Rule bodies hold variables only, and every head has arguments: a constant
// in the body of a rule whose head has no bound argument asks the magic rules
// for values they never derive, a shape the rewriting does not cover.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "binary_run.h"
#include "sanitizer_rounds.h"

namespace {

// Whether the atom is in the answer set printed after "evidenced by ".
bool inEvidence(const std::string& out, const std::string& atom) {
    size_t open = out.find('{'), close = out.rfind('}');
    if (open == std::string::npos || close == std::string::npos) return false;
    std::string set = ", " + out.substr(open + 1, close - open - 1) + ",";
    return set.find(", " + atom + ",") != std::string::npos;
}

// Predicates q, p, r, s (arities 1, 2, 1, 2) are defined by rules, e1 and e2
// by facts over a..d. With `negation`, each defined predicate has a stratum
// and may use the ones below it negatively.
std::string randomProgram(std::mt19937& rng, bool negation) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    const char* constants[] = {"a", "b", "c", "d"};
    struct Predicate {
        const char* name;
        int arity;
    };
    const Predicate edb[] = {{"e1", 1}, {"e2", 2}};
    const Predicate idb[] = {{"q", 1}, {"p", 2}, {"r", 1}, {"s", 2}};
    std::string text;
    for (int i = 0, n = 3 + pick(6); i < n; ++i) {
        const Predicate& e = edb[pick(2)];
        text += std::string(e.name) + "(" + constants[pick(4)];
        if (e.arity == 2) text += std::string(",") + constants[pick(4)];
        text += "). ";
    }
    int stratum[4];
    for (int& s : stratum) s = pick(3);
    const char* variables[] = {"X", "Y", "Z", "W"};
    auto atom = [&](const Predicate& p) {
        std::string a = std::string(p.name) + "(" + variables[pick(4)];
        if (p.arity == 2) a += std::string(",") + variables[pick(4)];
        return a + ")";
    };
    auto variablesOf = [&](const std::string& a) {
        std::vector<char> found;
        for (char ch : a)
            if (ch >= 'W' && ch <= 'Z') found.push_back(ch);
        return found;
    };
    for (int i = 0, n = 4 + pick(6); i < n; ++i) {
        const int head = i < 2 ? 0 : pick(4);
        // Positive recursion is free; with negation a positive literal stays
        // within the strata up to the head's.
        std::vector<int> allowed;
        for (int k = 0; k < 4; ++k)
            if (!negation || stratum[k] <= stratum[head]) allowed.push_back(k);
        std::vector<std::string> positive;
        for (int j = 0, m = 1 + pick(3); j < m; ++j)
            positive.push_back(pick(2) == 0 ? atom(edb[pick(2)])
                                            : atom(idb[allowed[(size_t)pick((int)allowed.size())]]));
        std::string bound;
        for (const std::string& a : positive)
            for (char v : variablesOf(a)) bound += v;
        // The head takes only variables the positive body binds.
        const Predicate& h = idb[head];
        std::string headAtom = std::string(h.name) + "(" + bound[pick((int)bound.size())];
        if (h.arity == 2) headAtom += std::string(",") + bound[pick((int)bound.size())];
        headAtom += ")";
        std::string body;
        for (const std::string& a : positive) body += (body.empty() ? "" : ", ") + a;
        if (negation && pick(2) == 0) {
            std::vector<int> lower;
            for (int k = 0; k < 4; ++k)
                if (stratum[k] < stratum[head]) lower.push_back(k);
            const Predicate& n =
                lower.empty() || pick(3) == 0 ? edb[pick(2)] : idb[lower[(size_t)pick((int)lower.size())]];
            std::string negated = std::string(n.name) + "(" + bound[pick((int)bound.size())];
            if (n.arity == 2) negated += std::string(",") + bound[pick((int)bound.size())];
            body += ", not " + negated + ")";
        }
        text += headAtom + " :- " + body + ". ";
    }
    return text + "q(c), u?\n";
}

void compareOn(bool negation, unsigned seed, int programs) {
    char pattern[] = "/tmp/quarn-magic-XXXXXX";
    const char* directory = mkdtemp(pattern);
    ASSERT_NE(directory, nullptr);
    std::mt19937 rng(seed);
    for (int i = 0; i < programs; ++i) {
        const std::string program = randomProgram(rng, negation);
        std::ofstream(std::string(directory) + "/p.dl") << program;
        const BinaryRun plain = runQuarnOn(directory, "-cautious");
        const BinaryRun magic = runQuarnOn(directory, "-cautious -OMS");
        ASSERT_EQ(plain.status, 0) << program << plain.err;
        ASSERT_EQ(magic.status, 0) << program << magic.err;
        EXPECT_EQ(magic.err, "") << program;
        EXPECT_NE(plain.out.find("is cautiously false, evidenced by {"), std::string::npos)
            << program << plain.out;
        EXPECT_EQ(inEvidence(magic.out, "q(c)"), inEvidence(plain.out, "q(c)"))
            << program << "\nwithout -OMS: " << plain.out << "with -OMS: " << magic.out;
    }
    std::remove((std::string(directory) + "/p.dl").c_str());
    std::remove((std::string(directory) + "/err").c_str());
    rmdir(directory);
}

}  // namespace

TEST(MagicSetsDifferential, PositivePrograms) {
    compareOn(false, 15, roundsInThisBuild(120, 5));
}

TEST(MagicSetsDifferential, StratifiedNegation) {
    compareOn(true, 151, roundsInThisBuild(120, 5));
}
