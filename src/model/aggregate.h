// Aggregate atoms and the aggregate functions that keep their value bounds.
//
//   AGGREGATEATOM      guards, the assignment flag and the function: its own
//                      (`function`) or, once ground and shared, entry
//                      `sharedFunction` of groundAggregateFunctions.
//   AGGREGATEFUNCTION  aggregated variables, conjunction, ground set (own or
//                      entry `sharedSet` of groundAggregateSets) and the bounds
//                      `lower` <= value <= `upper`; one subclass per keyword,
//                      updated through the virtual operations while the
//                      grounder and the search decide the elements.
//   GroundSet          a flat sorted set of AGGREGATEELEMENT {value, ground atom}.
//   groundAggregateSets, groundAggregateFunctions   the interning tables.
//
// Bounds are 32-bit. #sum and #times compute in 64 bits; a bound outside the
// 32-bit range ends the run with exit status 1, as does a non-integer value
// where the function needs a number.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "model/rule.h"

enum AggregateKind : int32_t {
    AGGREGATE_ANY = 0,
    AGGREGATE_AVG = 1,
    AGGREGATE_COUNT = 2,
    AGGREGATE_MAX = 3,
    AGGREGATE_MIN = 4,
    AGGREGATE_SUM = 5,
    AGGREGATE_TIMES = 6
};

// "#any", "#avg", "#count", "#max", "#min", "#sum", "#times" by kind.
const char* aggregateKeyword(int kind);

struct AGGREGATEELEMENT {
    TERM value;
    uint32_t atom = 0;  // ground atom index

    bool operator==(const AGGREGATEELEMENT& o) const { return value == o.value && atom == o.atom; }
};

// Set order: values by TERM::compare, equal values with the greater atom first.
int compareElements(const AGGREGATEELEMENT& a, const AGGREGATEELEMENT& b);

class GroundSet {
  public:
    // Inserts unless an equal element is present; returns whether it was new.
    bool insert(AGGREGATEELEMENT element);
    size_t size() const { return elements_.size(); }
    bool empty() const { return elements_.empty(); }
    const AGGREGATEELEMENT& operator[](size_t i) const { return elements_[i]; }
    std::vector<AGGREGATEELEMENT>::const_iterator begin() const { return elements_.begin(); }
    std::vector<AGGREGATEELEMENT>::const_iterator end() const { return elements_.end(); }
    bool operator==(const GroundSet& o) const { return elements_ == o.elements_; }
    uint32_t hash() const;

  private:
    std::vector<AGGREGATEELEMENT> elements_;
};

class AGGREGATEFUNCTION {
  public:
    std::vector<TERM> variables;
    CONJUNCTION conjunction;
    int32_t sharedSet = 0;
    std::optional<GroundSet> groundSet;  // absent once moved into groundAggregateSets
    int32_t lower = 0;
    int32_t upper = 0;
    int32_t kind;

    virtual ~AGGREGATEFUNCTION() = default;

    // A new function of the class for `kind` with an empty ground set of its
    // own; null for "#any" and "#avg".
    static std::unique_ptr<AGGREGATEFUNCTION> create(int kind);
    // A copy of the same class with all fields.
    virtual std::unique_ptr<AGGREGATEFUNCTION> clone() const = 0;

    // Bound bookkeeping: reset, then every element that may count through
    // addPossible, every decided one through addDecided, then finish.
    virtual void reset() = 0;
    virtual void addPossible(TERM value) = 0;
    virtual void addDecided(TERM value, bool isTrue) = 0;
    virtual void finish() {}
    virtual bool hasNoValue() const { return false; }

    virtual int32_t getMaxPossible() const { return 0; }
    virtual int32_t getMaxTrue() const { return 0; }
    virtual int32_t getMinPossible() const { return 0; }
    virtual int32_t getMinTrue() const { return 0; }
    virtual void setMaxPossible(int32_t) {}
    virtual void setMaxTrue(int32_t) {}
    virtual void setMinPossible(int32_t) {}
    virtual void setMinTrue(int32_t) {}

    // The ground set: the own one, else entry `sharedSet` of groundAggregateSets.
    const GroundSet& set() const;
    GroundSet& ownSet() { return *groundSet; }
    // Moves the own ground set into groundAggregateSets and records its index.
    void shareSet();
    const char* keyword() const { return aggregateKeyword(kind); }

  protected:
    explicit AGGREGATEFUNCTION(int32_t kind) : groundSet(GroundSet()), kind(kind) {}
    AGGREGATEFUNCTION(const AGGREGATEFUNCTION&) = default;
    // The number of an integer value; any other term ends the run with the
    // value error naming this function's keyword.
    int32_t integerValue(TERM value) const;
    // A 64-bit bound narrowed to 32 bits; a value outside the range ends the run.
    int32_t checkedBound(int64_t value) const;
};

class COUNTFUNCTION final : public AGGREGATEFUNCTION {
  public:
    COUNTFUNCTION() : AGGREGATEFUNCTION(AGGREGATE_COUNT) {}
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    void reset() override;
    void addPossible(TERM value) override;
    void addDecided(TERM value, bool isTrue) override;
};

class SUMFUNCTION final : public AGGREGATEFUNCTION {
  public:
    SUMFUNCTION() : AGGREGATEFUNCTION(AGGREGATE_SUM) {}
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    void reset() override;
    void addPossible(TERM value) override;
    void addDecided(TERM value, bool isTrue) override;
};

class MAXFUNCTION final : public AGGREGATEFUNCTION {
  public:
    int32_t maxPossible = INT_MIN;  // INT_MIN: none
    int32_t maxTrue = INT_MIN;      // INT_MIN: none

    MAXFUNCTION() : AGGREGATEFUNCTION(AGGREGATE_MAX) {}
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    void reset() override;
    void addPossible(TERM value) override;
    void addDecided(TERM value, bool isTrue) override;
    bool hasNoValue() const override;
    int32_t getMaxPossible() const override { return maxPossible; }
    int32_t getMaxTrue() const override { return maxTrue; }
    void setMaxPossible(int32_t v) override { maxPossible = v; }
    void setMaxTrue(int32_t v) override { maxTrue = v; }
};

class MINFUNCTION final : public AGGREGATEFUNCTION {
  public:
    int32_t minPossible = INT_MIN;  // INT_MIN: none
    int32_t minTrue = INT_MAX;      // INT_MAX: none

    MINFUNCTION() : AGGREGATEFUNCTION(AGGREGATE_MIN) {}
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    void reset() override;
    void addPossible(TERM value) override;
    void addDecided(TERM value, bool isTrue) override;
    bool hasNoValue() const override;
    int32_t getMinPossible() const override { return minPossible; }
    int32_t getMinTrue() const override { return minTrue; }
    void setMinPossible(int32_t v) override { minPossible = v; }
    void setMinTrue(int32_t v) override { minTrue = v; }
};

class TIMESFUNCTION final : public AGGREGATEFUNCTION {
  public:
    int32_t product = 1;    // product of the true values so far
    int32_t openZeros = 0;  // elements of value 0 still undecided, counted by finish()

    TIMESFUNCTION() : AGGREGATEFUNCTION(AGGREGATE_TIMES) {}
    std::unique_ptr<AGGREGATEFUNCTION> clone() const override;
    void reset() override;
    void addPossible(TERM value) override;
    void addDecided(TERM value, bool isTrue) override;
    void finish() override;
};

struct AGGREGATEATOM {
    std::unique_ptr<AGGREGATEFUNCTION> function;  // null once shared
    int32_t sharedFunction = 0;
    TERM lowerGuard;  // a missing guard is the integer 0, inclusive
    bool lowerInclusive = true;
    TERM upperGuard;  // a missing guard is the integer 2147483647, inclusive
    bool upperInclusive = true;
    bool assignment = false;

    AGGREGATEATOM() = default;
    AGGREGATEATOM(const AGGREGATEATOM& other);
    AGGREGATEATOM(AGGREGATEATOM&&) noexcept = default;
    AGGREGATEATOM& operator=(const AGGREGATEATOM& other);
    AGGREGATEATOM& operator=(AGGREGATEATOM&&) noexcept = default;

    // The function: the own one, else entry `sharedFunction` of groundAggregateFunctions.
    AGGREGATEFUNCTION& func();
    const AGGREGATEFUNCTION& func() const;
    // Moves the own function (whose set must already be shared) into
    // groundAggregateFunctions; `function` becomes null.
    void shareFunction();

    // A strict weak order; 0 exactly for identical aggregate atoms: guards and
    // flags, variables, first conjunction atom, ground set, then `lower`.
    static int compare(const AGGREGATEATOM& a, const AGGREGATEATOM& b);
};

// 1 <= #count{_0 : aux#1(_0,_1)} <= 3, or once ground 1 <= #count{<1,p(1)>,<2,p(2)>} <= 3
std::ostream& operator<<(std::ostream& out, const AGGREGATEATOM& aggregate);

// Interning table of ground sets: equal sets share one dense index.
class GroundSetTable {
  public:
    unsigned intern(GroundSet&& set);
    const GroundSet& operator[](unsigned i) const { return sets_[i]; }
    unsigned size() const { return (unsigned)sets_.size(); }

  private:
    std::vector<GroundSet> sets_;
    std::unordered_multimap<uint32_t, unsigned> byHash_;
};

// Interning table of ground functions, keyed by kind and shared set.
class GroundFunctionTable {
  public:
    // Interns a clone of `function` unless one of the same kind and set is present.
    unsigned intern(const AGGREGATEFUNCTION& function);
    AGGREGATEFUNCTION& operator[](unsigned i) { return *functions_[i]; }
    const AGGREGATEFUNCTION& operator[](unsigned i) const { return *functions_[i]; }
    unsigned size() const { return (unsigned)functions_.size(); }

  private:
    std::vector<std::unique_ptr<AGGREGATEFUNCTION>> functions_;
    std::unordered_map<uint64_t, unsigned> byKey_;
};

extern GroundSetTable groundAggregateSets;
extern GroundFunctionTable groundAggregateFunctions;
