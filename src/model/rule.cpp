/*
 * Holds the program's statements, keeps every body split into a positive and a negative part, and
 * prints statements in the rule language. Both parts share one vector with firstNegative_ as the
 * boundary, so add, erase and clear keep that index in step with the literals. The statement
 * printers hand each body to the conjunction printer, which puts in the commas.
 */
#include "model/rule.h"

std::vector<RULE> IDB;
std::vector<CONSTRAINT> constraints;
std::vector<WEAKCONSTRAINT> weakConstraints;
std::optional<CONJUNCTION> query;

CONJUNCTION::CONJUNCTION(std::vector<LITERAL> ordered) : literals_(std::move(ordered)) {
    // The scan stops at the first negative literal, so a positive one behind it would count as
    // negative.
    firstNegative_ = 0;
    while (firstNegative_ < literals_.size() && !literals_[firstNegative_].negative) ++firstNegative_;
}

void CONJUNCTION::add(const LITERAL& literal) {
    add(LITERAL(literal));
}

void CONJUNCTION::add(LITERAL&& literal) {
    if (literal.negative) {
        literals_.push_back(std::move(literal));
    } else {
        // With p, q, not r, a new s goes in at index 2 and the boundary becomes 3.
        literals_.insert(literals_.begin() + (std::ptrdiff_t)firstNegative_, std::move(literal));
        ++firstNegative_;
    }
}

void CONJUNCTION::erase(size_t i) {
    literals_.erase(literals_.begin() + (std::ptrdiff_t)i);
    // Only a removed positive literal shifts the boundary.
    if (i < firstNegative_) --firstNegative_;
}

void CONJUNCTION::clear() {
    literals_.clear();
    firstNegative_ = 0;
}

std::ostream& operator<<(std::ostream& out, const CONJUNCTION& body) {
    for (size_t i = 0; i < body.size(); ++i) {
        if (i) out << ", ";
        out << body[i];
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const RULE& rule) {
    for (size_t i = 0; i < rule.head.size(); ++i) {
        if (i) out << " v ";
        out << rule.head[i];
    }
    if (rule.body) out << " :- " << *rule.body;
    return out << '.';
}

std::ostream& operator<<(std::ostream& out, const CONSTRAINT& constraint) {
    return out << ":- " << constraint.body << '.';
}

// A weight or level as a variable or integer; other terms write nothing.
// Integer weights show their whole units only.
static void printWeightOrLevel(std::ostream& out, TERM t, bool isWeight) {
    if (t.type == TERM_VARIABLE)
        TERM::print(t, out);
    else if (t.type == TERM_INTEGER)
        isWeight ? out << (uint32_t)t.number() / 1000u : out << t.number();
}

std::ostream& operator<<(std::ostream& out, const WEAKCONSTRAINT& constraint) {
    out << ":~ " << constraint.body << ". [";
    // A weight of 2500 prints as 2.
    printWeightOrLevel(out, constraint.weight, true);
    out << ':';
    printWeightOrLevel(out, constraint.level, false);
    return out << ']';
}
