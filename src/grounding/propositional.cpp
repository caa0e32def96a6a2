/*
 * Three loops, one per kind of statement, pass their bodies to groundPropositionalBody. When it
 * returns false the statement can never apply and is dropped. When it leaves the ground body
 * empty, the statement applies in every model: a rule is stored without a body, a constraint ends
 * the grounding with false, and a weak constraint goes to outViolated.
 */
#include "grounding/propositional.h"

#include <algorithm>
#include <iostream>

#include "grounding/groundingresult.h"

bool groundPropositionalBody(const CONJUNCTION& body, const ATOMSTORE& facts, GCONJUNCTION& out) {
    for (const LITERAL& literal : body) {
        if (PREDICATES::kind(literal.atom.predicate) == KIND_EDB) {
            // One comparison serves both signs: a positive literal fails when its atom is absent
            // (false == false), a negated one when it is present (true == true). A literal that
            // passes holds in every model, so it is left out of `out`.
            if (facts.contains(literal.atom) == literal.negative) return false;
            continue;
        }
        out.add({internGroundAtom(literal.atom), literal.negative});
    }
    return true;
}

static void raiseMaxLevel(TERM level) {
    if (level.type == TERM_INTEGER) maxLevel = std::max(maxLevel, (uint32_t)level.number());
}

bool groundPropositionalProgram(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                                const std::vector<WEAKCONSTRAINT>& weak, const ATOMSTORE& facts,
                                std::vector<GRULE>& outRules, std::vector<GCONSTRAINT>& outConstraints,
                                std::vector<GWEAKCONSTRAINT>& outWeak,
                                std::vector<GWEAKCONSTRAINT>& outViolated, bool printing) {
    for (const RULE& rule : rules) {
        std::vector<uint32_t> head;
        for (const ATOM& atom : rule.head) {
            // Head atoms are interned before the body is looked at, so a rule dropped below still
            // leaves them among the ground atoms.
            uint32_t index = internGroundAtom(atom);
            if (std::find(head.begin(), head.end(), index) == head.end()) head.push_back(index);
        }
        GRULE ground(std::move(head), std::nullopt);
        if (rule.body) {
            GCONJUNCTION body;
            if (!groundPropositionalBody(*rule.body, facts, body)) continue;
            if (!body.empty()) ground = GRULE(std::move(ground.head), std::move(body));
        }
        ground.outsideNonHCF = 1;
        outRules.push_back(std::move(ground));
    }
    for (const CONSTRAINT& constraint : constraints) {
        GCONSTRAINT ground;
        if (!groundPropositionalBody(constraint.body, facts, ground.body)) continue;
        if (ground.body.empty()) {
            if (printing) {
                printAlwaysViolatedProgram();
                // Also discards the rules and constraints stored by earlier iterations; without
                // `printing` they stay in the vectors.
                outRules.clear();
                outConstraints.clear();
            }
            return false;
        }
        outConstraints.push_back(std::move(ground));
    }
    for (const WEAKCONSTRAINT& constraint : weak) {
        // Comes before the body is grounded, so a weak constraint that is then dropped still
        // counts towards maxLevel.
        raiseMaxLevel(constraint.level);
        GWEAKCONSTRAINT ground;
        ground.weight = constraint.weight;
        ground.level = constraint.level;
        if (!groundPropositionalBody(constraint.body, facts, ground.body)) continue;
        (ground.body.empty() ? outViolated : outWeak).push_back(std::move(ground));
    }
    return true;
}
