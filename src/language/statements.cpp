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
        for (size_t i = 0; i < WEIGHT_DIGITS; ++i)
            thousandths = thousandths * 10 + (i < digits ? fraction[i] - '0' : 0);
    }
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

PARSEDRULES* makeRangeFacts(const char* name, TERM lower, TERM upper) {
    auto* rules = new PARSEDRULES;
    if (lower.type != TERM_INTEGER || upper.type != TERM_INTEGER) {
        reportInputError("integer range boundaries must be numeric constants");
        return rules;
    }
    rules->range = PARSEDRULES::RANGE{name, lower.number(), upper.number()};
    return rules;
}

// The facts of a range in ascending order, each registered as addRule would
// register the fact (a ground fact needs none of its checks).
static void registerRange(const PARSEDRULES::RANGE& range) {
    if (range.lower > range.upper) return;
    std::vector<TERM> argument{TERM::integer(range.lower)};
    ATOM fact(range.name, &argument, KIND_OPEN);
    for (long long i = range.lower; i <= range.upper; ++i) {
        fact.arguments[0] = TERM::integer((int32_t)i);
        addGroundFact(ATOM(fact));
    }
    endStatement();
}

void registerRules(const PARSEDRULES& rules, bool strict) {
    int object = currentObject;
    if (strict) currentObject = 0;
    for (const RULE& rule : rules) addRule(rule);
    if (rules.range) registerRange(*rules.range);
    currentObject = object;
    if (strict && (!rules.empty() || rules.range)) strictRulesSeen = true;
}

void addUniqueLiteral(CONJUNCTION& body, LITERAL&& literal) {
    for (const LITERAL& present : body)
        if (present == literal) return;
    body.add(std::move(literal));
}

void registerQuery(CONJUNCTION&& body) {
    if (query) std::cout << "Query " << body << " replaces " << *query << ".\n";
    if (!isSafe(body)) {
        reportInputError("Query is not safe");
    } else if (variableCount > MAX_STATEMENT_VARIABLES) {
        reportInputError("Query contains too many variables");
    }
    query = std::move(body);
    endStatement();
}
