/*
 * Carries out what the parser recognised at statement level, from weights and ranges to finished
 * rules and the query. Rules travel as ParsedRules to registerRules, which hands them one by one
 * to addRule and expands a range only at that point. Literals enter a body through
 * addUniqueLiteral before the body reaches a rule or registerQuery. weightForm lasts for the whole
 * run, while the variable numbering ends with endStatement(). Rejected input is reported and
 * mostly replaced by a harmless value, so that parsing can go on.
 */
#include "language/statements.h"

#include <climits>
#include <cstring>
#include <iostream>

#include "language/objects.h"
#include "language/parse_error.h"
#include "language/safety.h"
#include "language/terms.h"

int weightForm = 0;

// One weight unit and the default level.
static constexpr int DEFAULT_WEIGHT = 1000;
static constexpr int DEFAULT_LEVEL = 1;
static constexpr int WEIGHT_DIGITS = 3;

WEIGHTLEVEL* makeWeightLevel(int form, TERM weight, TERM level) {
    // The first weak constraint fixes the form; later ones are only compared with it.
    if (weightForm == 0) {
        weightForm = form;
    } else if (weightForm != form) {
        reportInputError("Weak constraint has different weight-format than others");
        return nullptr;
    }
    bool hasWeight = form == 3 || form == 4, hasLevel = form == 2 || form == 4;
    return new WEIGHTLEVEL{hasWeight ? weight : TERM::integer(DEFAULT_WEIGHT),
                           hasLevel ? level : TERM::integer(DEFAULT_LEVEL)};
}

TERM makeWeight(int wholePart, const char* fraction) {
    int thousandths = 0;
    if (fraction) {
        size_t digits = std::strlen(fraction);
        if (digits > WEIGHT_DIGITS) parseError("Number has more precision than supported. Truncated");
        // Missing digits count as zeros and those past the third are ignored: "5" gives 500, "05"
        // gives 50 and "12345" gives 123.
        for (size_t i = 0; i < WEIGHT_DIGITS; ++i)
            thousandths = thousandths * 10 + (i < digits ? fraction[i] - '0' : 0);
    }
    // Widened before multiplying, as the product can exceed int. A written 2.5 becomes 2 * 1000 +
    // 500 = 2500, and 2147483.647 is exactly INT_MAX and still passes.
    long long weight = (long long)wholePart * DEFAULT_WEIGHT + thousandths;
    if (weight > INT_MAX) {
        reportInputError("Weight is too large (at most 2147483.647)");
        weight = 0;
    }
    return TERM::integer((int32_t)weight);
}

TERM makeLevel(int level) {
    if (level > MAX_LEVEL) {
        reportInputError("Level is too large (at most 65535)");
        level = DEFAULT_LEVEL;
    }
    return TERM::integer(level);
}

ParsedRules* makeRangeFacts(const char* name, TERM lower, TERM upper) {
    auto* rules = new ParsedRules;
    if (lower.type != TERM_INTEGER || upper.type != TERM_INTEGER) {
        reportInputError("integer range boundaries must be numeric constants");
        // The result has neither rules nor a range, so registering it stores nothing.
        return rules;
    }
    rules->range = ParsedRules::Range{name, lower.number(), upper.number()};
    return rules;
}

// The facts of a range in ascending order, each registered as addRule would
// register the fact (a ground fact needs none of its checks).
static void registerRange(const ParsedRules::Range& range) {
    if (range.lower > range.upper) return;
    std::vector<TERM> argument{TERM::integer(range.lower)};
    ATOM fact(range.name, &argument, KIND_OPEN);
    // The counter is wider than the bounds: with an upper bound of INT32_MAX a 32-bit counter
    // would overflow instead of ending the loop.
    for (long long i = range.lower; i <= range.upper; ++i) {
        fact.arguments[0] = TERM::integer((int32_t)i);
        // Hands over a copy, so that the one atom built above serves for the next value.
        addGroundFact(ATOM(fact));
    }
    endStatement();
}

void registerRules(const ParsedRules& rules, bool strict) {
    // Object 0 is current only while strict rules are registered; the previous object must be
    // restored for the statements that follow.
    int object = currentObject;
    if (strict) currentObject = 0;
    for (const RULE& rule : rules) addRule(rule);
    if (rules.range) registerRange(*rules.range);
    currentObject = object;
    // A strict statement that came out empty, as after a rejected range, leaves the flag alone.
    if (strict && (!rules.empty() || rules.range)) strictRulesSeen = true;
}

// Equal literals hash alike: aggregate literals by sign and keyword only,
// the others also by their arguments (integers by value, null constants all
// alike, as they compare).
static uint64_t literalHash(const LITERAL& literal) {
    // The sign takes the lowest bit: predicate 3 starts at 6 when positive and at 7 when negated.
    uint64_t hash = (uint64_t)literal.atom.predicate * 2 + literal.negative;
    if (literal.atom.isAggregate()) return hash;
    for (TERM t : literal.atom.arguments) {
        const uint64_t value = t.type == TERM_INTEGER ? (uint64_t)(uint32_t)t.number()
                               : t.type == TERM_NULL  ? 0
                                                      : (uint64_t)(uint32_t)t.value;
        hash = (hash * 0x100000001b3ULL) ^ ((uint64_t)t.type << 32 | value);
    }
    return hash;
}

// Short bodies are scanned; the index is built once a body grows past them.
void addUniqueLiteral(ParsedBody& body, LITERAL&& literal) {
    constexpr size_t SCANNED = 16;
    if (body.literalsByHash.empty()) {
        if (body.size() < SCANNED) {
            for (const LITERAL& present : body)
                if (present == literal) return;
            body.add(std::move(literal));
            return;
        }
        // Runs once per body, when a literal arrives and 16 are already present; these must be
        // indexed before the new one is looked up.
        for (size_t i = 0; i < body.size(); ++i) {
            const bool negative = i >= body.firstNegative();
            // Places count from the start of their part. With 10 positive literals, the literal at
            // 12 is stored as negative place 2; one more positive literal moves it to 13, but its
            // place stays 2.
            body.literalsByHash.emplace(
                literalHash(body[i]),
                std::pair<bool, uint32_t>(negative, (uint32_t)(negative ? i - body.firstNegative() : i)));
        }
    }
    const uint64_t hash = literalHash(literal);
    auto [from, to] = body.literalsByHash.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        const auto [negative, place] = it->second;
        if (body[negative ? body.firstNegative() + place : place] == literal) return;
    }
    // Sign and place are taken before the move empties the literal and adding changes the sizes.
    // The place is the end of the literal's own part.
    const bool negative = literal.negative;
    const size_t place = negative ? body.size() - body.firstNegative() : body.firstNegative();
    body.add(std::move(literal));
    body.literalsByHash.emplace(hash, std::pair<bool, uint32_t>(negative, (uint32_t)place));
}

void registerQuery(CONJUNCTION&& body) {
    if (query) std::cout << "Query " << body << " replaces " << *query << ".\n";
    if (!isSafe(body)) {
        reportInputError("Query is not safe");
    } else if (variableCount > MAX_STATEMENT_VARIABLES) {
        reportInputError("Query contains too many variables");
    }
    query = std::move(body);
    // Must come last, since the limit test above still needs this query's variableCount.
    endStatement();
}
