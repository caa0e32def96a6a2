// The statement-level actions of the parser: weights and levels of weak
// constraints, range facts, rule registration (plain and strict), bodies
// without duplicate literals, and the query.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "language/registration.h"
#include "model/rule.h"

// The form of the weight and level of the first weak constraint of the run
// (1 none, 2 level only, 3 weight only, 4 both); 0 before it. All weak
// constraints of a run must use the same form.
extern int weightForm;

// A weight and level in the given form, with the defaults 1000 (one unit in
// thousandths) and 1 for the absent parts; null after a form clash (reported).
WEIGHTLEVEL* makeWeightLevel(int form, TERM weight, TERM level);
// A written weight in thousandths: the whole part and the digits after the
// ".", of which only the first three count (a warning when more are given).
TERM makeWeight(int wholePart, const char* fraction);
// A written level; one above MAX_LEVEL is reported and taken as 1.
TERM makeLevel(int level);
// The rules of one statement as parsed. A range fact name(L..U) keeps only
// its name and bounds, and registration stores its facts one value after the
// other, so that a range of millions of values never stands as rules.
struct ParsedRules : std::vector<RULE> {
    struct Range {
        std::string name;
        int32_t lower, upper;
    };
    std::optional<Range> range;
};

// name(L..U): one fact per integer from L up to U.
ParsedRules* makeRangeFacts(const char* name, TERM lower, TERM upper);
// Registers the rules of a statement; a strict rule belongs to object 0.
void registerRules(const ParsedRules& rules, bool strict);
// A body as the parser builds it: the conjunction and, once it is longer than
// a few literals, its literals by hash (with their sign and place within the
// positive or negative part, which adding never shifts), so that the
// duplicate test of a literal compares it only with the literals of equal hash.
struct ParsedBody : CONJUNCTION {
    std::unordered_multimap<uint64_t, std::pair<bool, uint32_t>> literalsByHash;
};
// Adds the literal unless an equal one is already in the body.
void addUniqueLiteral(ParsedBody& body, LITERAL&& literal);
// Stores the query (the last one of the run wins, with a note on standard output).
void registerQuery(CONJUNCTION&& body);
