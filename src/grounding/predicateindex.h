// PREDICATEINDEX: per predicate and atom family, lazily built lookup views
// over the atom sets, and per-column statistics for the body reordering.
//
//   Families     the facts (EDB) and, of a DERIVEDATOMS, the true and undefined
//                atoms of the settled store and of the previous iteration.
//   FamilyView   the atoms of one predicate in one family as a flat array in set
//                order, plus, built on first use, one value index per argument
//                column (so a literal can jump to the candidates of whichever
//                argument is bound) and a hash of whole tuples for membership.
//   statistics   per predicate and column the number of distinct values seen
//                (or an even-spread estimate for predicates still growing); built
//                by prepare() when the reordering first asks, kept across
//                iterations and added to when a predicate is prepared again.
//
// Views are valid while the sets they cover do not change: the grounding driver
// calls invalidate() for every predicate that is not complete after each
// iteration's merge, and clear() after the components. As a safety net a view
// is rebuilt when its set's address or size differs from the one it was built on.
#pragma once

#include <cstdint>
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

// A run of candidate atoms, walked from `current` to `end`.
struct CANDIDATERANGE {
    const ATOM* const* current = nullptr;
    const ATOM* const* end = nullptr;
    bool empty() const { return current == end; }
};

class FamilyView {
  public:
    bool builtOn(const ATOMSTORE::Set& source) const { return source_ == &source && size_ == source.size(); }
    void build(const ATOMSTORE::Set& source);
    void reset();

    CANDIDATERANGE all() const { return {atoms_.data(), atoms_.data() + atoms_.size()}; }
    // The atoms whose argument `column` equals `value`, in set order.
    CANDIDATERANGE withValue(unsigned column, TERM value);
    // Whether an atom with exactly these arguments is in the family.
    bool contains(const TERM* arguments, unsigned count);

  private:
    struct Slot {
        TERM key = {-1, 0};
        uint32_t begin = 0, end = 0;
    };
    struct ColumnIndex {
        bool built = false;
        std::vector<const ATOM*> grouped;  // atoms grouped by value, set order inside a group
        std::vector<Slot> slots;           // open addressing, power-of-two size
    };
    void buildColumn(unsigned column);
    void buildTuples();

    const ATOMSTORE::Set* source_ = nullptr;
    size_t size_ = 0;
    std::vector<const ATOM*> atoms_;
    std::vector<ColumnIndex> columns_;
    bool tuplesBuilt_ = false;
    std::vector<uint32_t> tuples_;  // atom number + 1, 0 empty; open addressing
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

  private:
    void growFor(uint32_t predicate);
    void countColumns(const ATOM& preparing, const ATOMSTORE::Set& atoms);

    std::vector<uint8_t> prepared_;
    std::vector<std::vector<double>> statistics_;  // per predicate, one value per argument column
    std::unordered_set<uint64_t> seenValues_;      // (value word, column) pairs of one preparation
    std::vector<FamilyView> views_;                // predicate * FAMILY_COUNT + family
};

// The one index of the instantiation; set by whoever owns it.
extern PREDICATEINDEX* predicateIndex;
