#include "rewriting/magicsets.h"

#include <iostream>

#include "model/depgraph.h"

namespace {

bool hasBoundPosition(const ATOM& adorned) {
    return adornmentOf(adorned).find('b') != std::string::npos;
}

// The rules of an adorned head with a bound argument are restricted by its
// magic atom and ask for the bound values of their adorned body literals.
bool isRestricted(const ATOM& head) {
    return !head.arguments.empty() && hasBoundPosition(head);
}

bool queryHasIdbAtomWithArguments() {
    for (const LITERAL& literal : *query)
        if (PREDICATES::kind(literal.atom.predicate) == KIND_IDB && !literal.atom.arguments.empty())
            return true;
    return false;
}

bool someRuleHasAggregate() {
    for (const RULE& rule : IDB)
        if (rule.body)
            for (const LITERAL& literal : *rule.body)
                if (literal.atom.isAggregate()) return true;
    return false;
}

bool someRuleIsDisjunctive() {
    for (const RULE& rule : IDB)
        if (rule.head.size() > 1) return true;
    return false;
}

// Negation is stratified when no component of the predicate graph holds an
// edge of a negative body literal.
bool negationIsStratified() {
    static const std::vector<CONSTRAINT> noConstraints;
    ProgramGraph graph(IDB, noConstraints, DepGraphBase::NAMES_ONLY | DepGraphBase::WITH_NEGATIONS);
    for (uint32_t c = 0; c < graph.componentCount(); ++c)
        if (!graph.isStratified(c)) return false;
    return true;
}

}  // namespace

// A rule whose head has no bound argument still asks for the bound values of
// its body literals, without a magic atom of its own to restrict them: more
// values than the query needs, but none it needs is missing.
std::vector<RULE> generateMagicRules(const std::vector<AdornedRule>& adorned) {
    std::vector<RULE> magic;
    for (const AdornedRule& rule : adorned) {
        if (!rule.body) continue;
        const bool restricted = isRestricted(rule.head);
        const std::vector<LITERAL>& body = *rule.body;
        for (size_t i = 0; i < body.size(); ++i) {
            const LITERAL& c = body[i];
            if (c.atom.name().find('#') == std::string::npos || c.atom.arguments.empty() ||
                !hasBoundPosition(c.atom) || c.atom == rule.head)
                continue;
            CONJUNCTION magicBody;
            if (restricted) magicBody.add(LITERAL(makeMagicAtom(rule.head), false));
            for (size_t j = 0; j < i && !(body[j] == c); ++j) magicBody.add(body[j]);
            std::vector<ATOM> head{makeMagicAtom(c.atom)};
            if (magicBody.empty())
                magic.emplace_back(std::move(head), std::nullopt);
            else
                magic.emplace_back(std::move(head), std::move(magicBody));
        }
    }
    return magic;
}

std::vector<RULE> generateModifiedRules(const std::vector<AdornedRule>& adorned) {
    std::vector<RULE> modified;
    for (const AdornedRule& rule : adorned) {
        std::optional<CONJUNCTION> body;
        if (isRestricted(rule.head)) body.emplace().add(LITERAL(makeMagicAtom(rule.head), false));
        if (rule.body) {
            if (!body) body.emplace();
            for (const LITERAL& literal : *rule.body) body->add(literal);
        }
        modified.emplace_back(std::vector<ATOM>{rule.head}, std::move(body));
    }
    return modified;
}

std::vector<RULE> generateQueryRules(const CONJUNCTION& adornedQuery) {
    std::vector<RULE> rules;
    for (const LITERAL& literal : adornedQuery) {
        const std::string& name = literal.atom.name();
        if (name.find('#') == std::string::npos) continue;
        ATOM head(stripAdornment(name), literal.atom.arguments, PREDICATES::kind(literal.atom.predicate));
        CONJUNCTION body;
        body.add(literal);
        rules.emplace_back(std::vector<ATOM>{std::move(head)}, std::move(body));
    }
    return rules;
}

// The rewriting keeps only the rules the query reaches, which answers the
// query as the whole program does only when that program has a single answer
// set that those rules decide: a normal program with stratified negation and
// without constraints, weak constraints or aggregates (whose rules the
// adornment does not follow).
void magicSetsRewriting() {
    bool refused = false;
    auto refuse = [&](const char* reason) {
        std::cerr << reason << "\n";
        refused = true;
    };
    const char* const notApplied = "It is not possible to apply the Magic Sets optimization.";
    if (!query || !queryHasIdbAtomWithArguments())
        refuse("The query must have at least one not propositional IDB atom.");
    if (!constraints.empty()) refuse("Magic Sets for constraints are not yet implemented.");
    if (!weakConstraints.empty()) refuse("Magic Sets for weak constraints are not yet implemented.");
    if (someRuleHasAggregate()) refuse("Magic Sets for aggregates are not yet implemented.");
    if (someRuleIsDisjunctive()) {
        std::cerr << "Magic Sets for disjunctive programs are not yet implemented.\n" << notApplied << "\n";
        return;
    }
    if (!negationIsStratified()) refuse("Magic Sets for unstratified programs are not yet implemented.");
    if (refused) {
        std::cerr << notApplied << "\n";
        return;
    }

    CONJUNCTION adornedQuery;
    std::vector<AdornedRule> adorned = buildAdornedProgram(adornedQuery);
    std::vector<RULE> rewritten = generateQueryRules(adornedQuery);
    std::vector<RULE> magic = generateMagicRules(adorned);
    for (const LITERAL& literal : adornedQuery)
        if (PREDICATES::kind(literal.atom.predicate) == KIND_IDB && !literal.atom.arguments.empty())
            magic.emplace_back(std::vector<ATOM>{makeMagicAtom(literal.atom)}, std::nullopt);
    std::vector<RULE> modified = generateModifiedRules(adorned);
    for (std::vector<RULE>* part : {&magic, &modified})
        for (RULE& rule : *part) rewritten.push_back(std::move(rule));
    IDB = std::move(rewritten);
}
