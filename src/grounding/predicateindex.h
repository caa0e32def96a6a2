// PREDICATEINDEX: per predicate and atom family, lazily built lookup views
// over the atom sets, and per-column statistics for the body reordering.
//
//   Families     the facts (EDB) and, of a DERIVEDATOMS, the true and undefined
//                atoms of the settled store and of the previous iteration.
//   FamilyView   the atoms of one predicate in one family as the store's flat
//                tuples in atom order, plus, built on first use, one value index
//                per argument column (so a literal can jump to the candidates of
//                whichever argument is bound); membership is the store's hash.
//   statistics   per predicate and column the number of distinct values seen
//                (or an even-spread estimate for predicates still growing); built
//                by prepare() when the reordering first asks, kept across
//                iterations and added to when a predicate is prepared again.
//
// Views are valid while the sets they cover do not change: the grounding driver
// calls invalidateGrowing() after each iteration's merge, and clear() after the
// components. As a safety net a view is rebuilt when the store's version of its
// predicate differs from the one it was built on.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "model/atomstore.h"

enum AtomFamily : uint8_t {
    FAMILY_TRUE = 0,           // trueAtoms of the settled derived atoms
    FAMILY_UNDEFINED = 1,      // undefinedAtoms of the settled derived atoms
    FAMILY_NEW_TRUE = 2,       // trueAtoms of the previous iteration
    FAMILY_NEW_UNDEFINED = 3,  // undefinedAtoms of the previous iteration
    FAMILY_FACTS = 4,          // EDB
    FAMILY_COUNT = 5
};

// A run of candidate atoms, walked from `current` to `end`: tuple numbers of
// one family, whose terms lie at `terms + number * arity`.
struct CANDIDATERANGE {
    const uint32_t* current = nullptr;
    const uint32_t* end = nullptr;
    const TERM* terms = nullptr;
    uint32_t arity = 0;
    bool empty() const { return current == end; }
    // The arguments of the atom at `current`.
    const TERM* candidate() const { return terms + (size_t)*current * arity; }
};

class FamilyView {
  public:
    bool builtOn(const ATOMSTORE& store, uint32_t predicate) const {
        return store_ == &store && predicate_ == predicate && version_ == store.version(predicate);
    }
    void build(const ATOMSTORE& store, uint32_t predicate);
    void reset();

    CANDIDATERANGE all() const { return range(tuples_.ids, tuples_.ids + tuples_.count); }
    // The atoms whose argument `column` equals `value`, in atom order.
    CANDIDATERANGE withValue(unsigned column, TERM value);
    // Whether an atom with exactly these arguments is in the family.
    bool contains(const TERM* arguments, unsigned count) const {
        return store_ && store_->contains(predicate_, arguments, count);
    }

  private:
    struct Slot {
        TERM key = {-1, 0};
        uint32_t begin = 0, end = 0;
    };
    struct ColumnIndex {
        bool built = false;
        std::vector<uint32_t> grouped;  // tuples grouped by value, atom order inside a group
        std::vector<Slot> slots;        // open addressing, power-of-two size
    };
    CANDIDATERANGE range(const uint32_t* begin, const uint32_t* end) const {
        return {begin, end, tuples_.terms, tuples_.arity};
    }
    void buildColumn(unsigned column);

    const ATOMSTORE* store_ = nullptr;
    uint32_t predicate_ = 0;
    uint64_t version_ = 0;
    ATOMSTORE::Tuples tuples_;
    std::vector<ColumnIndex> columns_;
};

class PREDICATEINDEX {
  public:
    PREDICATEINDEX();

    // The view of one predicate's atoms in one family store.
    FamilyView& view(uint32_t predicate, AtomFamily family, const ATOMSTORE& store);

    // Statistics of the atom's predicate:
    // distinct values per column at which `atom` has a variable, counted over
    // the facts or the settled derived atoms; or, for a predicate that may still
    // grow, base^(1/arity) in every column.
    void prepare(const ATOM& atom, bool notComplete, unsigned base, bool skipStatistics);
    // The statistic of a column, preparing the predicate first unless it is prepared.
    double selectivity(const ATOM& atom, bool notComplete, unsigned column, unsigned base);
    bool isPrepared(uint32_t predicate) const { return predicate < prepared_.size() && prepared_[predicate]; }
    double statistic(uint32_t predicate, unsigned column) const;

    void reset();                         // unprepares everything and zeroes the statistics
    void clear();                         // unprepares everything and drops all views
    void invalidate(uint32_t predicate);  // unprepares it and drops its derived-atom views
    // invalidate() of every predicate whose `complete` byte is 0, at the cost
    // of the predicates prepared or viewed since the last such call.
    void invalidateGrowing(const uint8_t* complete);

  private:
    void growFor(uint32_t predicate);
    void countColumns(const ATOM& preparing, const ATOMSTORE::Tuples& atoms);

    void noteUse(uint32_t predicate);

    std::vector<uint8_t> prepared_;
    std::vector<uint32_t> used_;       // prepared or viewed since the last invalidateGrowing(), perhaps twice
    std::vector<uint8_t> viewsBuilt_;  // some view of the predicate was built since its last invalidation
    std::vector<std::vector<double>> statistics_;  // per predicate, one value per argument column
    std::unordered_set<uint64_t> seenValues_;      // (value word, column) pairs of one preparation
    // The views of the predicates viewed so far, FAMILY_COUNT in a row from
    // viewBlocks_[predicate] (NO_VIEWS for none): a program's many unviewed
    // predicates cost a word each. A deque, as a matcher keeps the ranges of
    // views while others are made.
    static constexpr uint32_t NO_VIEWS = UINT32_MAX;
    std::deque<FamilyView> views_;
    std::vector<uint32_t> viewBlocks_;
};
