// Bodies, rules, constraints and weak constraints of the non-ground program,
// and the process-wide containers that hold the program.
//
//   CONJUNCTION     a body: positive literals first, then negative ones, each
//                   part in insertion order; firstNegative() splits the parts.
//   RULE            disjunctive head (empty: no head) and optional body
//                   (absent: a fact written as a rule; present but empty
//                   prints " :- .").
//   CONSTRAINT      a strong constraint; `generated` marks system-made ones.
//   WEAKCONSTRAINT  body, weight (integer in thousandths, or a variable) and
//                   level (integer from 1, or a variable).
//   IDB, constraints, weakConstraints, query   the program (facts: EDB, model/atomstore.h).
//
// Printers write the rule language: " v ", " :- ", ", ", "not ", ".".
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "model/atom.h"

// The most variables one statement may have; they are numbered from 0.
constexpr int MAX_STATEMENT_VARIABLES = 60;

class CONJUNCTION {
  public:
    CONJUNCTION() = default;
    // Takes literals that already stand positives first; does not reorder.
    explicit CONJUNCTION(std::vector<LITERAL> ordered);

    // Appends a copy: a positive literal at the end of the positive part, a
    // negative one at the end. No duplicate test.
    void add(const LITERAL& literal);
    void add(LITERAL&& literal);
    // Removes literal i, keeping the order of the others.
    void erase(size_t i);
    void clear();

    size_t size() const { return literals_.size(); }
    bool empty() const { return literals_.empty(); }
    // Index of the first negative literal; size() when there is none.
    size_t firstNegative() const { return firstNegative_; }
    const std::vector<LITERAL>& literals() const { return literals_; }
    // Mutable access for rewriting atoms in place; the `negative` flag must
    // not be changed through it.
    LITERAL& operator[](size_t i) { return literals_[i]; }
    const LITERAL& operator[](size_t i) const { return literals_[i]; }
    std::span<const LITERAL> positive() const { return {literals_.data(), firstNegative_}; }
    std::span<const LITERAL> negative() const {
        return {literals_.data() + firstNegative_, literals_.size() - firstNegative_};
    }
    std::vector<LITERAL>::const_iterator begin() const { return literals_.begin(); }
    std::vector<LITERAL>::const_iterator end() const { return literals_.end(); }

  private:
    std::vector<LITERAL> literals_;
    size_t firstNegative_ = 0;
};

// The literals separated by ", ", negative ones after "not ".
std::ostream& operator<<(std::ostream& out, const CONJUNCTION& body);

struct RULE {
    std::vector<ATOM> head;
    std::optional<CONJUNCTION> body;

    RULE() = default;
    RULE(std::vector<ATOM> head, std::optional<CONJUNCTION> body)
        : head(std::move(head)), body(std::move(body)) {}
    // A fact written as a rule; no empty optional is moved, which GCC 12 takes
    // for a read of uninitialised memory.
    RULE(std::vector<ATOM> head, std::nullopt_t) : head(std::move(head)) {}
};

struct CONSTRAINT {
    CONJUNCTION body;
    bool generated = false;
};

struct WEAKCONSTRAINT {
    CONJUNCTION body;
    bool generated = false;
    TERM weight;  // integer in thousandths, or a variable
    TERM level;   // integer from 1 to MAX_LEVEL, or a variable
};

// The highest weak-constraint level: cost vectors hold one word per level.
constexpr int32_t MAX_LEVEL = 65535;

// p(_0) v q(_0) :- r(_0), not s(_0).
std::ostream& operator<<(std::ostream& out, const RULE& rule);
// :- a, not b.
std::ostream& operator<<(std::ostream& out, const CONSTRAINT& constraint);
// :~ a, not b. [2:1]   (an integer weight shows its whole units only)
std::ostream& operator<<(std::ostream& out, const WEAKCONSTRAINT& constraint);

extern std::vector<RULE> IDB;
extern std::vector<CONSTRAINT> constraints;
extern std::vector<WEAKCONSTRAINT> weakConstraints;
extern std::optional<CONJUNCTION> query;
