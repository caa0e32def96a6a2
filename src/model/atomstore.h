// ATOMSTORE: the atoms of each predicate, kept per predicate number in
// ATOM::compare order, with constant-time membership. A predicate beyond the
// end of the store has no atoms. EDB, the program's facts, is one.
//
// A predicate's atoms are tuples of terms stored contiguously in one arena (no
// object per atom), a hash of the tuples answers membership, and the atom
// order is a list of tuple numbers that is brought up to date only when the
// atoms are walked: atoms added since the last walk are put in order among
// themselves (merging the ascending runs they came in, or sorting) and merged
// into it. So a store that collects atoms (an iteration
// of the grounding) pays no ordering cost per atom, and one that is walked
// once per iteration pays one linear merge.
//
// Walks hand out `const ATOM&` built in place for each atom; such a reference
// is valid until the walk moves on. The grounder reads the tuples directly
// through `tuples`.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "model/atom.h"

struct AtomSelection;

class ATOMSTORE {
  public:
    // An ordered set of atoms, for the places that keep atoms outside a store.
    using Set = std::set<ATOM, AtomLess>;

    // The atoms of one predicate in order, as flat data: tuple `ids[i]` has its
    // `arity` terms at `terms + ids[i] * arity`. Valid until the store changes.
    struct Tuples {
        const TERM* terms = nullptr;
        const uint32_t* ids = nullptr;
        size_t count = 0;
        uint32_t arity = 0;
        const TERM* at(uint32_t id) const { return terms + (size_t)id * arity; }
    };

    // Walks the atoms of one predicate in order, each as a `const ATOM&` that
    // lives until the iterator moves.
    class iterator {
      public:
        using value_type = ATOM;
        using reference = const ATOM&;
        using pointer = const ATOM*;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;

        iterator() = default;
        iterator(uint32_t predicate, Tuples tuples, size_t position);
        const ATOM& operator*() const;
        const ATOM* operator->() const { return &**this; }
        iterator& operator++() {
            ++position_;
            return *this;
        }
        bool operator==(const iterator& o) const { return position_ == o.position_; }

      private:
        Tuples tuples_;
        size_t position_ = 0;
        mutable ATOM atom_;
    };
    struct Range {
        uint32_t predicate = 0;
        Tuples tuples;
        iterator begin() const { return iterator(predicate, tuples, 0); }
        iterator end() const { return iterator(predicate, tuples, tuples.count); }
        size_t size() const { return tuples.count; }
        bool empty() const { return tuples.count == 0; }
    };

    ATOMSTORE() = default;
    ATOMSTORE(ATOMSTORE&&) noexcept = default;
    ATOMSTORE& operator=(ATOMSTORE&&) noexcept = default;

    // Inserts unless an equal atom is present; returns whether it was new.
    // The store grows to the atom's predicate. Aggregate atoms are never stored.
    bool add(const ATOM& atom);
    bool add(uint32_t predicate, const TERM* arguments, unsigned count);
    bool contains(const ATOM& atom) const {
        return !atom.isAggregate() && contains(atom.predicate, atom.arguments.data(), atom.arity());
    }
    bool contains(uint32_t predicate, const TERM* arguments, unsigned count) const;
    // The atoms of a predicate in order; empty beyond the end.
    Range predicateRange(uint32_t predicate) const { return {predicate, tuples(predicate)}; }
    Range predicateRange(const ATOM& atom) const { return predicateRange(atom.predicate); }
    Tuples tuples(uint32_t predicate) const;
    // Removes all atoms of one predicate.
    void clear(uint32_t predicate);
    // Empties the store at a cost of the predicates it was given atoms of.
    void clear();
    bool erase(const ATOM& atom) {
        return !atom.isAggregate() && erase(atom.predicate, atom.arguments.data(), atom.arity());
    }
    bool erase(uint32_t predicate, const TERM* arguments, unsigned count);
    // Moves the atoms of one predicate from `source` into this store; atoms
    // already here stay behind in `source`.
    void mergeFrom(ATOMSTORE& source, uint32_t predicate);

    // Number of predicate slots (not of atoms), of atoms overall and of one predicate's atoms.
    size_t predicates() const { return slots_.size(); }
    // The predicates given atoms since the last clear(), in the order they
    // first got one; every other predicate has none. A walk over these costs
    // what the store holds, not what the program declares.
    std::span<const uint32_t> usedPredicates() const { return used_; }
    size_t size() const;
    size_t size(uint32_t predicate) const {
        const Family* family = findFamily(predicate);
        return family ? family->live : 0;
    }
    bool empty() const { return size() == 0; }
    // A number that changes whenever the atoms of the predicate change; views
    // built over `tuples` are current while it stays the same.
    uint64_t version(uint32_t predicate) const {
        const Family* family = findFamily(predicate);
        return family ? family->version : 0;
    }

    // Writes the atoms that an answer shows (model/atomwriter.h), each after
    // ", " when an atom was written before it, in this call or, as
    // `printedBefore` says, earlier. Returns whether an atom has been written,
    // counting `printedBefore`.
    bool print(std::ostream& out, const AtomSelection& selection, bool printedBefore) const;

    // Walks all atoms in predicate order, then atom order.
    template <class F>
    void forEach(F&& visit) const {
        for (uint32_t p = 0; p < slots_.size(); ++p)
            for (const ATOM& a : predicateRange(p)) visit(a);
    }

  private:
    // One predicate's atoms (see atomstore.cpp).
    struct Family {
        uint32_t arity = 0;
        uint32_t tupleCount = 0;  // tuples in the arena, erased ones included
        uint32_t live = 0;        // atoms present
        uint32_t dead = 0;        // erased tuples still in the arena
        uint64_t version = 0;
        std::vector<TERM> terms;      // the arena, tuples in order of insertion
        std::vector<uint8_t> erased;  // per tuple, once something was erased
        std::vector<uint64_t> slots;  // hash: tag << 32 | tuple + 2 (0 free, 1 erased); a power of two long
        size_t filled = 0;            // slots holding a tuple or an erased mark
        // The order: tuples below `orderedUpTo` that are not erased, sorted.
        // The tuples after it are added since: ascending runs that begin at
        // the tail's first tuple and at each of `runStarts`, unless there
        // were too many runs to keep (`tailShuffled`).
        std::vector<uint32_t> order;
        uint32_t orderedUpTo = 0;
        bool orderHasErased = false;
        bool tailShuffled = false;
        std::vector<uint32_t> runStarts;

        const TERM* at(uint32_t id) const { return terms.data() + (size_t)id * arity; }
        int64_t find(const TERM* arguments, uint64_t hash) const;
        void insertSlot(uint32_t id, uint64_t hash);
        void rehash();
        void reserve(size_t atoms);
        void append(const TERM* arguments, uint64_t hash);
        void compact();
        void settle();
    };
    static constexpr uint32_t NO_FAMILY = UINT32_MAX;
    const Family* findFamily(uint32_t predicate) const {
        return predicate < slots_.size() && slots_[predicate] != NO_FAMILY ? &families_[slots_[predicate]]
                                                                           : nullptr;
    }
    Family* findFamily(uint32_t predicate) {
        return const_cast<Family*>(std::as_const(*this).findFamily(predicate));
    }
    // The family of the predicate, made empty when it has none.
    Family& familyOf(uint32_t predicate);
    Family& familyFor(uint32_t predicate, unsigned count);
    static void touch(Family& family);

    // `mutable`: walking brings the order up to date, which changes no atom.
    // The families of the predicates in usedPredicates(), in that order, so
    // that a store costs what it holds; slots_ is a predicate's position in
    // it (NO_FAMILY for none), the only thing kept per predicate.
    mutable std::vector<Family> families_;
    std::vector<uint32_t> used_;
    std::vector<uint32_t> slots_;
};

extern ATOMSTORE EDB;
