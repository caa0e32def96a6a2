#include "rewriting/projection.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/aggregate.h"
#include "model/exit.h"
#include "model/rule.h"

bool projectionUsed = false;

namespace {

// Auxiliary predicates by the structural description of what they project: the
// projected literal's predicate, its argument pattern and the folded built-ins.
// Names are not used as keys, since a user predicate or a constant label can
// spell any name.
std::unordered_map<std::string, uint32_t>& auxiliaryPredicates() {
    static std::unordered_map<std::string, uint32_t> registry;
    return registry;
}

void putCode(std::string& key, int32_t code) {
    key.append(reinterpret_cast<const char*>(&code), sizeof code);
}

void putTerm(std::string& key, TERM t) {
    putCode(key, t.type);
    putCode(key, t.value);
}

bool isBuiltinLiteral(const LITERAL& literal) {
    return PREDICATES::kind(literal.atom.predicate) == KIND_BUILTIN;
}
bool isAggregateLiteral(const LITERAL& literal) {
    return literal.atom.isAggregate();
}

unsigned variableNumber(TERM t) {
    if ((unsigned)t.value >= MAX_STATEMENT_VARIABLES) internalError("projectBody");
    return (unsigned)t.value;
}

// The occurrence table of one body. Rows belong to the positive non-built-in
// literals in body order (an aggregate's row stays empty); a row holds, per
// variable, its last 1-based position in that literal. `count` is the number of
// rows a variable occurs in, raised by 2 for any occurrence elsewhere, so a
// variable is single exactly when its count is 1; `lastRow` is then its row.
struct Occurrences {
    std::vector<size_t> rowLiteral;  // body index of each row
    std::vector<int> positions;      // rows x MAX_STATEMENT_VARIABLES
    std::array<int, MAX_STATEMENT_VARIABLES> count{};
    std::array<int, MAX_STATEMENT_VARIABLES> lastRow{};
    std::vector<char> done;  // per body literal

    int position(size_t row, unsigned variable) const {
        return positions[row * MAX_STATEMENT_VARIABLES + variable];
    }
    bool isSingle(TERM t) const { return t.isVariable() && count[variableNumber(t)] == 1; }

    void occursElsewhere(TERM t) {
        if (t.isVariable()) count[variableNumber(t)] += 2;
    }
    void occursElsewhere(const std::vector<TERM>& terms) {
        for (TERM t : terms) occursElsewhere(t);
    }
    void occursElsewhere(const ATOM& atom) {
        if (!atom.isAggregate()) return occursElsewhere(atom.arguments);
        occursElsewhere(atom.aggregate->lowerGuard);
        occursElsewhere(atom.aggregate->upperGuard);
        for (const LITERAL& inner : atom.aggregate->func().conjunction) occursElsewhere(inner.atom);
    }

    // Whether every variable of `builtin` occurs in the literal of `row`.
    bool boundBy(const ATOM& builtin, size_t row) const {
        for (TERM t : builtin.arguments)
            if (t.isVariable() && position(row, variableNumber(t)) == 0) return false;
        return true;
    }
};

Occurrences countOccurrences(const std::vector<ATOM>* head, const CONJUNCTION& body) {
    Occurrences table;
    table.done.assign(body.size(), 0);
    if (head)
        for (const ATOM& atom : *head) table.occursElsewhere(atom);
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL& literal = body[i];
        bool ordinaryRow = !literal.negative && !isBuiltinLiteral(literal);
        if (ordinaryRow) {
            table.rowLiteral.push_back(i);
            table.positions.resize(table.positions.size() + MAX_STATEMENT_VARIABLES, 0);
        }
        if (!ordinaryRow || isAggregateLiteral(literal)) {
            table.occursElsewhere(literal.atom);
            continue;
        }
        size_t row = table.rowLiteral.size() - 1;
        const std::vector<TERM>& arguments = literal.atom.arguments;
        for (unsigned j = 0; j < arguments.size(); ++j) {
            if (!arguments[j].isVariable()) continue;
            unsigned v = variableNumber(arguments[j]);
            int& position = table.positions[row * MAX_STATEMENT_VARIABLES + v];
            if (position == 0) {
                ++table.count[v];
                table.lastRow[v] = (int)row;
            }
            position = (int)j + 1;
        }
    }
    return table;
}

// The name and the registry key of one auxiliary predicate under construction,
// with the body of its auxiliary rule.
struct Auxiliary {
    std::string name;
    std::string key;
    CONJUNCTION body;
};

// Describes the arguments of the projected literal: constants by their label,
// single variables by their position (they are dropped), other variables only
// when repeated (they are kept, every occurrence, in `kept`).
void describeArguments(const ATOM& literal, const Occurrences& table, Auxiliary& aux,
                       std::vector<TERM>& kept) {
    int latestEarlier[MAX_STATEMENT_VARIABLES] = {};
    for (unsigned j = 0; j < literal.arguments.size(); ++j) {
        TERM t = literal.arguments[j];
        if (!t.isVariable()) {
            aux.name += ",[";
            appendConstantLabel(aux.name, literal, j);
            aux.name += "]";
            putCode(aux.key, 1);
            putTerm(aux.key, t);
            continue;
        }
        unsigned v = variableNumber(t);
        bool single = table.isSingle(t);
        if (single) {
            aux.name += ",";
            appendVariableLabel(aux.name, literal, j, latestEarlier);
        } else if (latestEarlier[v] != 0) {
            aux.name += ",[";
            appendVariableLabel(aux.name, literal, j, latestEarlier);
            aux.name += "]";
        }
        if (!single) kept.push_back(t);
        putCode(aux.key, single ? 2 : 3);
        putCode(aux.key, latestEarlier[v]);
        latestEarlier[v] = (int)j + 1;
    }
}

// Folds the built-in at body index `b` into the auxiliary rule of the literal
// of `row`: its variables are named by their positions in that literal.
void foldBuiltin(const CONJUNCTION& body, size_t b, size_t row, Occurrences& table, Auxiliary& aux) {
    const LITERAL& builtin = body[b];
    if (builtin.negative) aux.name += "_";
    aux.name += builtin.atom.name();
    putCode(aux.key, builtin.negative ? 5 : 4);
    putCode(aux.key, (int32_t)builtin.atom.predicate);
    for (unsigned k = 0; k < builtin.atom.arguments.size(); ++k) {
        TERM t = builtin.atom.arguments[k];
        if (t.isVariable()) {
            int position = table.position(row, variableNumber(t));
            aux.name += "," + std::to_string(position);
            putCode(aux.key, 2);
            putCode(aux.key, position);
        } else {
            aux.name += ",[";
            appendConstantLabel(aux.name, builtin.atom, k);
            aux.name += "]";
            putCode(aux.key, 1);
            putTerm(aux.key, t);
        }
    }
    aux.body.add(builtin);
    table.done[b] = 1;
}

// The atom of the auxiliary predicate described by `aux`. A new predicate gets
// the first free name and its defining rule, appended to `newRules`.
ATOM auxiliaryAtom(Auxiliary& aux, std::vector<TERM> arguments, std::vector<RULE>& newRules) {
    auto found = auxiliaryPredicates().find(aux.key);
    if (found != auxiliaryPredicates().end()) return ATOM::fromPredicate(found->second, std::move(arguments));
    std::string name = aux.name + "\"";
    for (unsigned n = 1; PREDICATES::find(name) >= 0; ++n) name = aux.name + "#" + std::to_string(n) + "\"";
    ATOM atom(name, arguments, KIND_IDB);
    auxiliaryPredicates().emplace(std::move(aux.key), atom.predicate);
    newRules.emplace_back(std::vector<ATOM>{atom}, std::move(aux.body));
    return atom;
}

Auxiliary startAuxiliary(const ATOM& literal, int tag) {
    Auxiliary aux;
    aux.name = "\"_" + literal.name();
    putCode(aux.key, tag);
    putCode(aux.key, (int32_t)literal.predicate);
    putCode(aux.key, (int32_t)literal.arguments.size());
    return aux;
}

// Projection of one body. Single variables, in increasing order, each pick
// their literal; a literal is projected once, with all its single variables
// dropped and with every built-in whose variables it binds. Literals without
// single variables still take the built-ins they bind into an auxiliary rule,
// when some built-in was not folded into a projected literal.
// Auxiliary rule bodies list the literal first, then the built-ins, so each can
// be grounded in its stored order. Returns the new body, or nothing when the
// body stays as it is.
std::optional<CONJUNCTION> projectStatement(const std::vector<ATOM>* head, const CONJUNCTION& body,
                                            std::vector<RULE>& newRules) {
    size_t candidates = 0;
    for (const LITERAL& literal : body)
        if (!literal.negative && !isBuiltinLiteral(literal)) ++candidates;
    if (candidates < 2) return std::nullopt;
    projectionUsed = true;

    Occurrences table = countOccurrences(head, body);
    CONJUNCTION projected;
    bool changed = false;
    auto foldBoundBuiltins = [&](size_t row, Auxiliary& aux, const std::string& prefix) {
        bool folded = false;
        for (size_t b = 0; b < body.size(); ++b) {
            if (!isBuiltinLiteral(body[b]) || !table.boundBy(body[b].atom, row)) continue;
            aux.name += prefix;
            foldBuiltin(body, b, row, table, aux);
            folded = true;
        }
        return folded;
    };

    for (unsigned v = 0; v < MAX_STATEMENT_VARIABLES; ++v) {
        if (table.count[v] != 1) continue;
        size_t row = (size_t)table.lastRow[v];
        size_t index = table.rowLiteral[row];
        if (table.done[index]) continue;
        table.done[index] = 1;
        const ATOM& literal = body[index].atom;
        Auxiliary aux = startAuxiliary(literal, 1);
        std::vector<TERM> kept;
        describeArguments(literal, table, aux, kept);
        aux.body.add(body[index]);
        foldBoundBuiltins(row, aux, "");
        projected.add(LITERAL(auxiliaryAtom(aux, std::move(kept), newRules), false));
        changed = true;
    }

    bool builtinsLeft = false;
    for (size_t i = 0; i < body.size(); ++i)
        if (isBuiltinLiteral(body[i]) && !table.done[i]) builtinsLeft = true;
    for (size_t row = 0; builtinsLeft && row < table.rowLiteral.size(); ++row) {
        size_t index = table.rowLiteral[row];
        const ATOM& literal = body[index].atom;
        if (table.done[index] || literal.isAggregate() || literal.arguments.empty()) continue;
        Auxiliary aux = startAuxiliary(literal, 2);
        Auxiliary labels;
        std::vector<TERM> kept;
        describeArguments(literal, table, labels, kept);
        aux.key += labels.key;
        aux.body.add(body[index]);
        if (!foldBoundBuiltins(row, aux, labels.name)) continue;
        table.done[index] = 1;
        projected.add(LITERAL(auxiliaryAtom(aux, literal.arguments, newRules), false));
        changed = true;
    }

    if (!changed) return std::nullopt;
    for (size_t i = 0; i < body.size(); ++i)
        if (!table.done[i]) projected.add(body[i]);
    return projected;
}

}  // namespace

void appendConstantLabel(std::string& text, const ATOM& atom, unsigned argument) {
    TERM t = atom.arguments[argument];
    text += std::to_string(argument + 1) + "=";
    if (t.type == TERM_CONSTANT)
        text += CONSTANTS::name((unsigned)t.value);
    else if (t.type == TERM_INTEGER)
        text += "int[" + std::to_string(t.number()) + "]";
    else
        text += "null[]";
}

void appendVariableLabel(std::string& text, const ATOM& atom, unsigned argument, const int* latestEarlier) {
    text += std::to_string(argument + 1);
    int earlier = latestEarlier[variableNumber(atom.arguments[argument])];
    if (earlier != 0) text += "=" + std::to_string(earlier);
}

void projectBody(size_t index, bool isRule) {
    std::vector<RULE> newRules;
    if (isRule) {
        RULE& rule = IDB[index];
        if (!rule.body) return;
        if (auto projected = projectStatement(&rule.head, *rule.body, newRules))
            rule.body = std::move(*projected);
    } else {
        CONSTRAINT& constraint = constraints[index];
        if (auto projected = projectStatement(nullptr, constraint.body, newRules)) {
            constraint.body = std::move(*projected);
            constraint.generated = false;
        }
    }
    for (RULE& rule : newRules) IDB.push_back(std::move(rule));
}

void projectRules() {
    for (size_t i = 0, n = IDB.size(); i < n; ++i) projectBody(i, true);
}

void projectConstraints() {
    for (size_t i = 0, n = constraints.size(); i < n; ++i) projectBody(i, false);
}

void clearProjectionRegistry() {
    auxiliaryPredicates().clear();
}
