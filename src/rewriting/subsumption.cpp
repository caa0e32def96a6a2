#include "rewriting/subsumption.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace {

using Element = SubsumptionTest::Element;

// An element of the subsuming rule chosen to be matched next, the candidate in
// the other rule it will be matched onto, and how many candidates it has.
struct Selection {
    size_t element = 0;
    size_t candidate = 0;
    unsigned count = 0;
};

const TERM* imageOf(const TermMappings& theta, TERM variable) {
    for (const TERMMAPPING& m : theta)
        if (m.variable == variable) return &m.image;
    return nullptr;
}

bool isSymmetricBuiltin(uint32_t predicate) {
    return predicate == BUILTIN_EQ || predicate == BUILTIN_NE || predicate == BUILTIN_PLUS ||
           predicate == BUILTIN_TIMES;
}

// Whether `from` maps onto the argument list `to` consistently with theta,
// without changing it: a constant needs an equal term, a mapped variable its
// image, and an unmapped variable repeated within `from` equal terms at all of
// its positions. With `pending`, theta counts as extended by the entries that
// mapping `from` onto `pending` would add.
bool isCompatibleMatch(const std::vector<TERM>& from, const TERM* to, const TermMappings& theta,
                       const TERM* pending = nullptr) {
    for (size_t i = 0; i < from.size(); ++i) {
        TERM t = from[i];
        if (!t.isVariable()) {
            if (to[i] != t) return false;
            continue;
        }
        const TERM* image = imageOf(theta, t);
        for (size_t j = 0; !image && pending && j < from.size(); ++j)
            if (from[j] == t) image = &pending[j];
        if (image) {
            if (*image != to[i]) return false;
        } else {
            for (size_t j = 0; j < i; ++j)
                if (from[j] == t && to[j] != to[i]) return false;
        }
    }
    return true;
}

void addSubstitutionPairs(TermMappings& theta, const std::vector<TERM>& from, const TERM* to) {
    for (size_t i = 0; i < from.size(); ++i) {
        if (!from[i].isVariable()) continue;
        bool present = false;
        for (const TERMMAPPING& m : theta) present |= m.variable == from[i] && m.image == to[i];
        if (!present) theta.push_back({from[i], to[i]});
    }
}

// Aggregate literals match nothing; otherwise predicate, sign and argument
// count must agree.
bool sameShape(const Element& a, const Element& b) {
    return !a.atom->isAggregate() && !b.atom->isAggregate() && a.atom->predicate == b.atom->predicate &&
           a.negative == b.negative && a.atom->arguments.size() == b.atom->arguments.size();
}

// The match result of a onto b under theta, which stays unchanged; `fit` is
// set to the argument list the entries of the first way that fits come from:
// b's own, or `exchanged`, b's with the first two exchanged. A symmetric
// built-in is tried the second way under theta as the first way extends it.
unsigned matchWays(const Element& a, const Element& b, const TermMappings& theta,
                   std::array<TERM, 3>& exchanged, const TERM*& fit) {
    if (!sameShape(a, b)) return MATCH_NONE;
    const std::vector<TERM>& from = a.atom->arguments;
    const std::vector<TERM>& to = b.atom->arguments;
    unsigned result = MATCH_NONE;
    if (isCompatibleMatch(from, to.data(), theta)) {
        fit = to.data();
        result = MATCH_ONE;
    }
    if (isSymmetricBuiltin(a.atom->predicate) && to.size() >= 2 && to.size() <= 3) {
        std::copy(to.begin(), to.end(), exchanged.begin());
        std::swap(exchanged[0], exchanged[1]);
        if (isCompatibleMatch(from, exchanged.data(), theta, result ? to.data() : nullptr)) {
            if (result == MATCH_NONE) fit = exchanged.data();
            ++result;
        }
    }
    return result;
}

unsigned matchElement(const Element& a, const Element& b, TermMappings& theta) {
    std::array<TERM, 3> exchanged{};
    const TERM* fit = nullptr;
    unsigned result = matchWays(a, b, theta, exchanged, fit);
    if (result) addSubstitutionPairs(theta, a.atom->arguments, fit);
    return result;
}

// The number of distinct variables of the atom that theta does not map.
unsigned unmappedVariables(const ATOM& atom, const TermMappings& theta) {
    uint64_t seen = 0;
    unsigned count = 0;
    for (TERM t : atom.arguments) {
        if (!t.isVariable() || (seen >> t.value & 1)) continue;
        seen |= uint64_t(1) << t.value;
        if (!imageOf(theta, t)) ++count;
    }
    return count;
}

// True when b has fewer unmapped variables than a; an element without
// arguments counts as having the fewest.
bool hasFewerUnboundVariables(const ATOM& a, const ATOM& b, const TermMappings& theta) {
    if (!a.isAggregate() && a.arguments.empty()) return false;
    if (!b.isAggregate() && b.arguments.empty()) return true;
    return unmappedVariables(a, theta) > unmappedVariables(b, theta);
}

// The sum of the match results of `element` against every candidate, each
// under theta as it stands, and the last candidate that matched.
unsigned countMatches(const Element& element, std::span<const Element> candidates, const TermMappings& theta,
                      size_t& lastMatch) {
    unsigned sum = 0;
    std::array<TERM, 3> exchanged{};
    const TERM* fit = nullptr;
    for (size_t i = 0; i < candidates.size(); ++i) {
        unsigned r = matchWays(element, candidates[i], theta, exchanged, fit);
        if (r) lastMatch = i;
        sum += r;
    }
    return sum;
}

// The most constrained element: the fewest candidates, and among equal counts
// the one with the most unmapped variables (the earlier one on a tie). A count
// of 0 means that some element has no candidate at all.
Selection selectElement(std::span<const Element> remaining, std::span<const Element> candidates,
                        const TermMappings& theta) {
    Selection choice;
    for (size_t i = 0; i < remaining.size(); ++i) {
        size_t candidate = 0;
        unsigned count = countMatches(remaining[i], candidates, theta, candidate);
        if (count == 0) return {};
        if (i == 0 || count < choice.count ||
            (count == choice.count &&
             hasFewerUnboundVariables(*remaining[i].atom, *remaining[choice.element].atom, theta)))
            choice = {i, candidate, count};
    }
    return choice;
}

Selection selectHeadAtom(std::span<const Element> head, std::span<const Element> otherHead,
                         const TermMappings& theta) {
    return selectElement(head, otherHead, theta);
}

Selection selectBodyLiteral(std::span<const Element> body, std::span<const Element> otherBody,
                            const TermMappings& theta) {
    return selectElement(body, otherBody, theta);
}

void collectHead(const RULE& rule, std::vector<Element>& out) {
    for (const ATOM& atom : rule.head) out.push_back({&atom, false});
}

void collectBody(const RULE& rule, std::vector<Element>& out) {
    if (rule.body)
        for (const LITERAL& literal : *rule.body) out.push_back({&literal.atom, literal.negative});
}

// What a rule needs of another before it can subsume it: every head predicate
// of R among S's head predicates, every (predicate, sign) of R's body among
// S's. A rule failing this fails the first step of SubsumptionTest::subsumes, so testing it
// first deletes exactly the same rules. The mask folds both lists into bits.
struct RuleShape {
    uint64_t mask = 0;
    std::vector<uint32_t> headPredicates;
    std::vector<uint32_t> bodyKeys;  // predicate * 2 + negative
    bool hasAggregate = false;
};

RuleShape shapeOf(const RULE& rule) {
    RuleShape shape;
    for (const ATOM& atom : rule.head) {
        shape.headPredicates.push_back(atom.predicate);
        shape.mask |= uint64_t(1) << (atom.predicate % 32);
    }
    if (rule.body)
        for (const LITERAL& literal : *rule.body) {
            shape.hasAggregate |= literal.atom.isAggregate();
            uint32_t key = literal.atom.predicate * 2 + (literal.negative ? 1 : 0);
            shape.bodyKeys.push_back(key);
            shape.mask |= uint64_t(1) << (32 + key % 32);
        }
    for (std::vector<uint32_t>* list : {&shape.headPredicates, &shape.bodyKeys}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return shape;
}

bool mayHaveMatches(const RuleShape& r, const RuleShape& s) {
    if ((r.mask & ~s.mask) != 0 || r.hasAggregate) return false;
    if (!r.headPredicates.empty() && s.headPredicates.empty()) return false;
    if (!r.bodyKeys.empty() && s.bodyKeys.empty()) return false;
    return std::includes(s.headPredicates.begin(), s.headPredicates.end(), r.headPredicates.begin(),
                         r.headPredicates.end()) &&
           std::includes(s.bodyKeys.begin(), s.bodyKeys.end(), r.bodyKeys.begin(), r.bodyKeys.end());
}

}  // namespace

unsigned matchLiteral(const LITERAL& from, const LITERAL& to, TermMappings& theta) {
    return matchElement({&from.atom, from.negative}, {&to.atom, to.negative}, theta);
}

// Builds one substitution greedily, an element of this rule at a time: each
// step matches the head atom or body literal with the fewest candidates in the
// other rule onto the last candidate that fits, and never revisits a choice.
// An element without candidates ends the test with false.
bool SubsumptionTest::subsumes(const RULE& rule, const RULE& other) {
    head_.clear();
    body_.clear();
    otherHead_.clear();
    otherBody_.clear();
    theta_.clear();
    collectHead(rule, head_);
    collectBody(rule, body_);
    collectHead(other, otherHead_);
    collectBody(other, otherBody_);
    while (!head_.empty() || !body_.empty()) {
        Selection h, l;
        if (!head_.empty()) {
            if (otherHead_.empty()) return false;
            h = selectHeadAtom(head_, otherHead_, theta_);
            if (h.count == 0) return false;
        }
        if (!body_.empty()) {
            if (!other.body) return false;
            l = selectBodyLiteral(body_, otherBody_, theta_);
            if (l.count == 0) return false;
        }
        bool takeHead = !head_.empty() &&
                        (body_.empty() || h.count < l.count ||
                         (h.count == l.count &&
                          hasFewerUnboundVariables(*head_[h.element].atom, *body_[l.element].atom, theta_)));
        if (takeHead) {
            matchElement(head_[h.element], otherHead_[h.candidate], theta_);
            head_.erase(head_.begin() + (std::ptrdiff_t)h.element);
        } else {
            matchElement(body_[l.element], otherBody_[l.candidate], theta_);
            body_.erase(body_.begin() + (std::ptrdiff_t)l.element);
        }
    }
    return true;
}

// Every rule is compared with every later one, in both directions: when the
// later one subsumes the earlier, the earlier goes and its successor takes its
// place; when the earlier subsumes the later, the later goes. Deleted rules are
// marked and the vector is compacted once at the end.
bool checkSubsumption(std::vector<RULE>& rules) {
    const size_t n = rules.size();
    std::vector<RuleShape> shapes;
    shapes.reserve(n);
    for (const RULE& rule : rules) shapes.push_back(shapeOf(rule));
    std::vector<char> deleted(n, 0);
    auto nextLive = [&](size_t i) {
        do ++i;
        while (i < n && deleted[i]);
        return i;
    };
    SubsumptionTest test;
    auto subsumes = [&](size_t r, size_t s) {
        return mayHaveMatches(shapes[r], shapes[s]) && test.subsumes(rules[r], rules[s]);
    };
    for (size_t first = 0; first < n; first = nextLive(first)) {
        for (size_t p = nextLive(first); p < n; p = nextLive(p)) {
            if (subsumes(p, first)) {
                deleted[first] = 1;
                break;
            }
            if (subsumes(first, p)) deleted[p] = 1;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (deleted[i]) continue;
        if (kept != i) rules[kept] = std::move(rules[i]);
        ++kept;
    }
    rules.resize(kept);
    return true;
}
