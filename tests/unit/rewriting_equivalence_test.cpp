// The rewritings keep the answer sets: a table of programs is solved under the
// default options, -ORp-, -ORdr-, -OR- and -OS (alone and after projection), and the answer sets, restricted
// to the visible predicates, must agree with each other and with the expected ones.
//
// The answer sets come from a brute-force reference solver: every statement is
// grounded over the program's constants, and every candidate set of head atoms
// is tested for being a minimal model of its reduct. It covers ordinary atoms,
// negation, disjunction, constraints and comparison built-ins, which is what
// the rewritings work on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "language/rule_input.h"
#include "model/atomstore.h"
#include "model/rule.h"
#include "model/settings.h"
#include "program_text.h"
#include "rewriting/basic.h"
#include "rewriting/projection.h"
#include "rewriting/subsumption.h"
#include "test_util.h"

namespace {

// The numbers are atom ids, that is positions in ReferenceSolver::atoms_. An empty head makes the
// statement a constraint. Comparison built-ins do not appear here, since addInstance evaluates
// them while grounding.
struct GroundStatement {
    std::vector<int> head, positive, negative;
};

// Brute-force answer sets of the program in IDB, constraints and EDB, each
// printed as its visible atoms in sorted order, separated by blanks.
class ReferenceSolver {
  public:
    // The steps depend on each other: constants must be known before grounding, and open atoms are
    // read from the statements that survive keepPossibleStatements. The members only accumulate,
    // so a solver object serves one call.
    std::set<std::string> answerSets() {
        collectConstants();
        EDB.forEach([&](const ATOM& fact) { facts_.push_back(atomId(fact)); });
        for (const RULE& rule : IDB) ground(rule.head, rule.body ? &*rule.body : nullptr);
        for (const CONSTRAINT& constraint : constraints) ground({}, &constraint.body);
        keepPossibleStatements();
        std::vector<int> open;
        // Only facts and heads can be true in an answer set, so the candidates vary just these
        // heads. A head that is also a fact stays true whichever way its bit is set; the repeated
        // candidate disappears in the result set.
        for (const GroundStatement& s : statements_)
            for (int h : s.head)
                if (std::find(open.begin(), open.end(), h) == open.end()) open.push_back(h);
        // The search is exponential: 16 open atoms already mean 65536 candidates, each with its
        // own minimality check.
        EXPECT_LE(open.size(), 16u) << "program too large for the reference solver";
        std::set<std::string> result;
        for (unsigned mask = 0; mask < (1u << open.size()); ++mask) {
            std::vector<char> model(atoms_.size(), 0);
            for (int f : facts_) model[f] = 1;
            for (size_t i = 0; i < open.size(); ++i)
                if (mask >> i & 1) model[open[i]] = 1;
            // Passing the model as its own reference makes isModel test the original statements,
            // negation included. Minimality is tested only for candidates that pass.
            if (isModel(model, model) && isMinimal(model, open)) result.insert(print(model));
        }
        return result;
    }

  private:
    std::vector<ATOM> atoms_;
    std::map<ATOM, int, AtomLess> ids_;
    std::vector<int> facts_;
    std::vector<GroundStatement> statements_;
    std::vector<TERM> constants_;

    // Ids are handed out in order of first appearance and equal the index in atoms_, so both
    // containers must grow together. Vectors indexed by atom can be sized only once grounding has
    // finished.
    int atomId(const ATOM& atom) {
        auto [it, isNew] = ids_.emplace(atom, (int)atoms_.size());
        if (isNew) atoms_.push_back(atom);
        return it->second;
    }

    void addConstants(const ATOM& atom) {
        for (TERM t : atom.arguments)
            if (!t.isVariable() && std::find(constants_.begin(), constants_.end(), t) == constants_.end())
                constants_.push_back(t);
    }

    // Constants inside rules and comparisons count too: X > 1 contributes 1 even if no fact
    // mentions it. Weak constraints are neither scanned here nor grounded, as they do not decide
    // which sets are answer sets.
    void collectConstants() {
        EDB.forEach([&](const ATOM& fact) { addConstants(fact); });
        auto body = [&](const CONJUNCTION& b) {
            for (const LITERAL& l : b) addConstants(l.atom);
        };
        for (const RULE& rule : IDB) {
            for (const ATOM& h : rule.head) addConstants(h);
            if (rule.body) body(*rule.body);
        }
        for (const CONSTRAINT& c : constraints) body(c.body);
    }

    // A variable's value is its number and serves as the index into values, so values must reach
    // the highest variable number of the statement.
    static ATOM substitute(const ATOM& atom, const std::vector<TERM>& values) {
        std::vector<TERM> arguments = atom.arguments;
        for (TERM& t : arguments)
            if (t.isVariable()) t = values[(size_t)t.value];
        return ATOM::fromPredicate(atom.predicate, std::move(arguments));
    }

    static bool builtinHolds(const ATOM& atom) {
        int order = TERM::compare(atom.arguments[0], atom.arguments[1]);
        switch (atom.predicate) {
            case BUILTIN_EQ:
                return order == 0;
            case BUILTIN_NE:
                return order != 0;
            case BUILTIN_LT:
                return order < 0;
            case BUILTIN_GT:
                return order > 0;
            case BUILTIN_LE:
                return order <= 0;
            case BUILTIN_GE:
                return order >= 0;
        }
        ADD_FAILURE() << "built-in not covered by the reference solver: " << atom;
        return false;
    }

    // The number of variables is the highest variable number plus one, not a count of distinct
    // ones. Variables 0 and 2 alone give three positions; the unused one merely repeats instances,
    // which does not change the models.
    void ground(const std::vector<ATOM>& head, const CONJUNCTION* body) {
        int variables = 0;
        auto count = [&](const ATOM& atom) {
            EXPECT_FALSE(atom.isAggregate()) << "aggregates are not covered by the reference solver";
            for (TERM t : atom.arguments)
                if (t.isVariable()) variables = std::max(variables, t.value + 1);
        };
        for (const ATOM& h : head) count(h);
        if (body)
            for (const LITERAL& l : *body) count(l.atom);
        std::vector<size_t> choice(variables, 0);
        std::vector<TERM> values(variables);
        // Without constants a statement with variables has no instance, and constants_[0] below
        // would not exist.
        if (variables > 0 && constants_.empty()) return;
        while (true) {
            for (int v = 0; v < variables; ++v) values[v] = constants_[choice[v]];
            addInstance(head, body, values);
            // Advances choice like an odometer whose first digit turns fastest: with constants 1
            // and 2 and two variables the order is (1,1), (2,1), (1,2), (2,2). When the last digit
            // wraps, v equals variables and the loop ends. A statement without variables gets
            // exactly one instance this way.
            int v = 0;
            while (v < variables && ++choice[v] == constants_.size()) choice[v++] = 0;
            if (v == variables) break;
        }
    }

    void addInstance(const std::vector<ATOM>& head, const CONJUNCTION* body,
                     const std::vector<TERM>& values) {
        GroundStatement s;
        for (const ATOM& h : head) s.head.push_back(atomId(substitute(h, values)));
        if (body)
            for (const LITERAL& l : *body) {
                ATOM atom = substitute(l.atom, values);
                if (PREDICATES::isBuiltin(atom.predicate)) {
                    // A false comparison literal discards the whole instance, while a true one is
                    // simply left out of the body. Head atoms interned before the return keep
                    // their ids but may occur in no statement, which leaves them false in the
                    // models.
                    if (builtinHolds(atom) == l.negative) return;
                    continue;
                }
                (l.negative ? s.negative : s.positive).push_back(atomId(atom));
            }
        statements_.push_back(std::move(s));
    }

    // Drops the instances whose positive body needs an atom that no fact and no
    // applicable instance can make true; only the rest can matter.
    void keepPossibleStatements() {
        // Computes a least fixpoint that ignores negative literals and takes each head of a
        // disjunction as possible, so it can keep too much but never too little. For r(1). a(X) :-
        // r(X), u(X). b :- not a(1). the atom u(1) is impossible, a(1) is dropped, and only b
        // remains open.
        std::vector<char> possible(atoms_.size(), 0);
        for (int f : facts_) possible[f] = 1;
        std::vector<char> applicable(statements_.size(), 0);
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < statements_.size(); ++i) {
                const GroundStatement& s = statements_[i];
                if (applicable[i] ||
                    !std::all_of(s.positive.begin(), s.positive.end(), [&](int a) { return possible[a]; }))
                    continue;
                // Each statement becomes applicable at most once, so the passes end. Another pass
                // is needed after a change because a new head may complete the body of a statement
                // already passed over.
                applicable[i] = grew = true;
                for (int h : s.head) possible[h] = 1;
            }
        }
        std::vector<GroundStatement> kept;
        for (size_t i = 0; i < statements_.size(); ++i)
            if (applicable[i]) kept.push_back(std::move(statements_[i]));
        statements_ = std::move(kept);
    }

    // Whether `model` satisfies every statement of the reduct by `reference`.
    bool isModel(const std::vector<char>& model, const std::vector<char>& reference) const {
        // Positive literals and heads are read from model, negative ones from reference, which is
        // what taking the reduct means. With reference {b c}, the rule a :- c, not b does not
        // apply, even when a smaller set without b is tested.
        for (const GroundStatement& s : statements_) {
            bool applies =
                std::all_of(s.positive.begin(), s.positive.end(), [&](int a) { return model[a]; }) &&
                std::none_of(s.negative.begin(), s.negative.end(), [&](int a) { return reference[a]; });
            // For a constraint the head is empty and none_of is true, so an applicable constraint
            // rejects the model.
            if (applies && std::none_of(s.head.begin(), s.head.end(), [&](int a) { return model[a]; }))
                return false;
        }
        return true;
    }

    // Tries the removal of each nonempty subset of the true open atoms while negation stays fixed
    // by the full model. For a v b and the model {a b}, drop = 2 removes b, the rest {a} still
    // satisfies the rule, and the model is not minimal.
    bool isMinimal(const std::vector<char>& model, const std::vector<int>& open) const {
        std::vector<int> chosen;
        for (int a : open)
            if (model[a]) chosen.push_back(a);
        // Starts at 1 because 0 removes nothing: the model would then be compared with itself and
        // rejected.
        for (unsigned drop = 1; drop < (1u << chosen.size()); ++drop) {
            std::vector<char> smaller = model;
            for (size_t i = 0; i < chosen.size(); ++i)
                if (drop >> i & 1) smaller[chosen[i]] = 0;
            // An open atom may also be a fact, and a set that lacks a fact is no model of the
            // program, so it must not count as a smaller one.
            bool factsKept = std::all_of(facts_.begin(), facts_.end(), [&](int f) { return smaller[f]; });
            if (factsKept && isModel(smaller, model)) return false;
        }
        return true;
    }

    // Atoms of internal predicates are left out so that results with and without auxiliary
    // predicates compare equal. Sorting the texts removes the dependence on atom ids, which follow
    // the order of the rewritten statements. An empty model prints as {}.
    std::string print(const std::vector<char>& model) const {
        std::vector<std::string> visible;
        for (size_t a = 0; a < atoms_.size(); ++a)
            if (model[a] && !PREDICATES::isInternal(atoms_[a].predicate))
                visible.push_back((std::ostringstream() << atoms_[a]).str());
        std::sort(visible.begin(), visible.end());
        std::string text = "{";
        for (const std::string& atom : visible) text += (text.size() > 1 ? " " : "") + atom;
        return text + "}";
    }
};

// The flags orb and ordr are passed on to the global options ORb and ORdr, whereas orp and os
// decide in solveUnder whether projection and subsumption are called at all.
struct Rewritings {
    const char* name;
    bool orb, ordr, orp, os;
};

// The values follow the field order orb, ordr, orp, os. The -OR- rows switch off orb and orp but
// leave ordr on, and -OS switches subsumption on, so the minus signs do not map directly to false.
const Rewritings settings[] = {
    {"default", true, true, true, false}, {"-ORp-", true, true, false, false},
    {"-ORdr-", true, false, true, false}, {"-OR-", false, true, false, false},
    {"-OS", true, true, true, true},      {"-OR- -OS", false, true, false, true},
};

// Reads the program, runs the rewritings the way the pipeline does and
// returns the answer sets.
std::set<std::string> solveUnder(const Rewritings& setting, const std::string& program) {
    // The program is read again for each setting because the rewritings change the global
    // statements in place.
    loadProgram(program);
    {
        // The enclosing block limits both Setting objects to rewriteBasic; projection and
        // subsumption run after they are destroyed.
        Setting<bool> orb(ORb, setting.orb), ordr(ORdr, setting.ordr);
        rewriteBasic(IDB, constraints, weakConstraints);
    }
    if (setting.orp) {
        projectRules();
        projectConstraints();
    }
    // Subsumption comes last and so sees the rules as projection left them. It is given only IDB,
    // not the constraints.
    if (setting.os) checkSubsumption(IDB);
    std::set<std::string> result;
    for (const std::string& answer : ReferenceSolver().answerSets()) result.insert(answer);
    return result;
}

}  // namespace

TEST(RewritingEquivalence, EveryRewritingKeepsTheAnswerSets) {
    struct Case {
        const char* program;
        // An empty set here means that the program has no answer set, as when a(1) depends on its
        // own negation. One empty answer set would be the single string {} instead.
        std::set<std::string> expected;
    } cases[] = {
        {"p(1,2). p(2,3). p(3,3). q(1). q(3). h(X) :- p(X,Y), q(X).",
         {"{h(1) h(3) p(1,2) p(2,3) p(3,3) q(1) q(3)}"}},
        {"p(1,2). p(2,3). p(3,1). q(1). q(2). q(3). h(X) :- p(X,Y), X > 1, q(X).",
         {"{h(2) h(3) p(1,2) p(2,3) p(3,1) q(1) q(2) q(3)}"}},
        {"p(1,1,a). p(2,3,a). p(3,3,b). q(1). q(2). q(3). h(X) :- p(X,X,Z), q(X). g(X) :- "
         "p(X,Y,a), "
         "q(X).",
         {"{g(1) g(2) h(1) h(3) p(1,1,a) p(2,3,a) p(3,3,b) q(1) q(2) q(3)}"}},
        {"r(1). t(1,5). a(X) :- r(X), not a(X), t(X,Z).", {}},
        {"r(1). a(X) :- r(X), u(X). b :- not a(1).", {"{b r(1)}"}},
        {"p(1,2). p(2,2). q(1). q(2). q(3). c(X) v d(X) :- q(X). :- c(X), p(X,Y).",
         {"{c(3) d(1) d(2) p(1,2) p(2,2) q(1) q(2) q(3)}", "{d(1) d(2) d(3) p(1,2) p(2,2) q(1) q(2) q(3)}"}},
        {"p(1,5). p(2,6). q(1). r(2). h(X) :- p(X,Y), q(X). g(U) :- p(U,V), r(U).",
         {"{g(2) h(1) p(1,5) p(2,6) q(1) r(2)}"}},
        {"e(1,2). e(2,3). n(1). n(2). n(3). in(X) v out(X) :- n(X), not blocked(X). "
         ":- in(X), e(X,Y), in(Y). cov(X) :- in(X), e(X,Z).",
         {"{cov(1) e(1,2) e(2,3) in(1) in(3) n(1) n(2) n(3) out(2)}",
          "{cov(1) e(1,2) e(2,3) in(1) n(1) n(2) n(3) out(2) out(3)}",
          "{cov(2) e(1,2) e(2,3) in(2) n(1) n(2) n(3) out(1) out(3)}",
          "{e(1,2) e(2,3) in(3) n(1) n(2) n(3) out(1) out(2)}",
          "{e(1,2) e(2,3) n(1) n(2) n(3) out(1) out(2) out(3)}"}},
        {"p(1,2). q(1). h(X) :- p(X,Y), 1 < 2, q(X). k(X) :- p(X,Y), 2 < 1, q(X).", {"{h(1) p(1,2) q(1)}"}},
        {"p(1,7). p(3,8). q(1,4). q(3,9). h :- p(X,Y), q(X,Z), X > 1.", {"{h p(1,7) p(3,8) q(1,4) q(3,9)}"}},
        {"p(1,2). q(1). q(2). w(X) :- q(X), not v(X). v(X) :- p(X,Y), q(X).",
         {"{p(1,2) q(1) q(2) v(1) w(2)}"}},
        {"p(1,2). p(2,3). q(1). h(X,Y) :- p(X,Y), q(X).", {"{h(1,2) p(1,2) p(2,3) q(1)}"}},
        {"p(1,2). p(1,3). q(1). r(3). ok :- p(X,Y), q(X), not r(Y). ko :- p(X,Y), q(X), not "
         "r(X).",
         {"{ko ok p(1,2) p(1,3) q(1) r(3)}"}},
        {"p(1,2). p(2,3). q(1). q(2). h(X) :- p(X,Y), q(X), Y > 2.", {"{h(2) p(1,2) p(2,3) q(1) q(2)}"}},
        {"s(1). s(2). a v b :- s(X), not u(X). c(X) :- s(X), not a, not c(X), s(Y).", {"{a s(1) s(2)}"}},
        // Redundant rules for subsumption to remove.
        {"q(1). q(2). r(2). p(X) :- q(X). p(X) :- q(X), r(X). p(Y) :- q(Y). p(2) :- q(2).",
         {"{p(1) p(2) q(1) q(2) r(2)}"}},
        {"c. a v b. a v b :- c. a :- c, not b.", {"{a c}", "{b c}"}},
        {"p(1,1). p(1,2). a(X) v a(Y) :- p(X,Y). a(Z) :- p(Z,Z). b(X) :- a(X), not a(2).",
         {"{a(1) b(1) p(1,1) p(1,2)}"}},
        {"q(1). r(1). q(2). p(X) :- q(X), r(X). p(X) :- q(X), not r(X). w(X) :- q(X), not p(X).",
         {"{p(1) p(2) q(1) q(2) r(1)}"}},
        {"e(1,2). e(2,1). s(X,Y) :- e(X,Y), X != Y. s(X,Y) :- e(X,Y), Y != X. t(X) :- s(X,Y), "
         "s(Y,X).",
         {"{e(1,2) e(2,1) s(1,2) s(2,1) t(1) t(2)}"}},
    };
    // Each setting is compared with the same expected sets, which also makes the settings agree
    // with one another. A mismatch does not stop the loop, and the message names the setting and
    // the program.
    for (const Case& c : cases)
        for (const Rewritings& setting : settings)
            EXPECT_EQ(solveUnder(setting, c.program), c.expected) << setting.name << ": " << c.program;
}
