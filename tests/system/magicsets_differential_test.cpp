// Differential test of the magic-sets rewriting through the cautious route:
// seeded random normal programs without constraints, positive and then with
// stratified negation, are solved by the quarn binary with the query
// "q(c), t, p(a,b), u?" (u undefined, so basic rewriting deletes the query's
// constraint and the rewriting runs), with and without -OMS; the verdict and
// the query atoms in the evidence must be the same. Bodies mix constants
// with variables, and heads may be propositional or take only constants, so
// that rules whose head has no bound argument still ask the magic rules for
// the values of their body literals. Each kind runs 120 programs in the
// release build and 24 under the sanitizers.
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

const char* const queryAtoms[] = {"q(c)", "t", "p(a,b)"};

// Predicates q, p, r, s, t (arities 1, 2, 1, 2, 0) are defined by rules, e1
// and e2 by facts over a..d. With `negation`, each defined predicate has a
// stratum and may use the ones below it negatively.
std::string randomProgram(std::mt19937& rng, bool negation) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    const char* constants[] = {"a", "b", "c", "d"};
    struct Predicate {
        const char* name;
        int arity;
    };
    const Predicate edb[] = {{"e1", 1}, {"e2", 2}};
    const Predicate idb[] = {{"q", 1}, {"p", 2}, {"r", 1}, {"s", 2}, {"t", 0}};
    constexpr int idbCount = 5;
    // The arguments of an atom, each taken by `argument`.
    auto atomWith = [](const Predicate& p, auto argument) {
        std::string a = p.name;
        for (int k = 0; k < p.arity; ++k) a += std::string(k ? "," : "(") + argument();
        return p.arity ? a + ")" : a;
    };
    std::string text;
    for (int i = 0, n = 3 + pick(6); i < n; ++i)
        text += atomWith(edb[pick(2)], [&] { return std::string(constants[pick(4)]); }) + ". ";
    int stratum[idbCount];
    for (int& s : stratum) s = pick(3);
    const char* variables[] = {"X", "Y", "Z", "W"};
    // A body argument: a variable, or one time in four a constant.
    auto bodyArgument = [&] { return std::string(pick(4) == 0 ? constants[pick(4)] : variables[pick(4)]); };
    auto variablesOf = [&](const std::string& a) {
        std::vector<char> found;
        for (char ch : a)
            if (ch >= 'W' && ch <= 'Z') found.push_back(ch);
        return found;
    };
    for (int i = 0, n = 4 + pick(6); i < n; ++i) {
        const int head = i < 2 ? 0 : pick(idbCount);
        // Positive recursion is free; with negation a positive literal stays
        // within the strata up to the head's.
        std::vector<int> allowed;
        for (int k = 0; k < idbCount; ++k)
            if (!negation || stratum[k] <= stratum[head]) allowed.push_back(k);
        std::vector<std::string> positive;
        for (int j = 0, m = 1 + pick(3); j < m; ++j)
            positive.push_back(atomWith(
                pick(2) == 0 ? edb[pick(2)] : idb[allowed[(size_t)pick((int)allowed.size())]], bodyArgument));
        std::string bound;
        for (const std::string& a : positive)
            for (char v : variablesOf(a)) bound += v;
        // The head and the negative literal take only variables the positive
        // body binds, or constants.
        auto boundArgument = [&] {
            return bound.empty() || pick(4) == 0 ? std::string(constants[pick(4)])
                                                 : std::string(1, bound[(size_t)pick((int)bound.size())]);
        };
        std::string body;
        for (const std::string& a : positive) body += (body.empty() ? "" : ", ") + a;
        if (negation && pick(2) == 0) {
            std::vector<int> lower;
            for (int k = 0; k < idbCount; ++k)
                if (stratum[k] < stratum[head]) lower.push_back(k);
            const Predicate& n =
                lower.empty() || pick(3) == 0 ? edb[pick(2)] : idb[lower[(size_t)pick((int)lower.size())]];
            body += ", not " + atomWith(n, boundArgument);
        }
        text += atomWith(idb[head], boundArgument) + " :- " + body + ". ";
    }
    return text + "q(c), t, p(a,b), u?\n";
}

// The verdict: the line up to the evidence, or the whole line without one.
std::string verdictOf(const std::string& out) {
    return out.substr(0, out.find(" evidenced by "));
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
        EXPECT_EQ(verdictOf(magic.out), verdictOf(plain.out)) << program;
        for (const char* atom : queryAtoms)
            EXPECT_EQ(inEvidence(magic.out, atom), inEvidence(plain.out, atom))
                << atom << " in " << program << "\nwithout -OMS: " << plain.out << "with -OMS: " << magic.out;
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
