// ATOMSTORE: the atoms of each predicate, one ordered set per predicate
// number, in ATOM::compare order, with a hash index over its plain atoms so
// that membership tests cost no comparisons of the order. A predicate beyond
// the end of the store has no atoms. EDB, the program's facts, is one.
#pragma once

#include <ostream>
#include <set>
#include <vector>

#include "model/atom.h"

class ATOMSTORE {
  public:
    using Set = std::set<ATOM, AtomLess>;

    // Inserts unless an equal atom is present; returns whether it was new.
    // The store first grows to the current number of predicates.
    bool add(const ATOM& atom);
    bool add(ATOM&& atom);
    bool contains(const ATOM& atom) const;
    // The atoms of a predicate in order; an empty set beyond the end.
    const Set& predicateRange(uint32_t predicate) const;
    const Set& predicateRange(const ATOM& atom) const { return predicateRange(atom.predicate); }
    // Removes all atoms of one predicate.
    void clear(uint32_t predicate);
    void clear() { families_.clear(); }
    bool erase(const ATOM& atom);
    // Moves the atoms of one predicate from `source` into this store without
    // copying them; atoms already here stay behind in `source`.
    void mergeFrom(ATOMSTORE& source, uint32_t predicate);

    // Number of predicate slots (not of atoms) and of atoms overall.
    size_t predicates() const { return families_.size(); }
    size_t size() const;
    bool empty() const { return size() == 0; }

    // Writes the atoms that an answer shows (see printAnswerAtoms, defined
    // with it in driver/output.cpp), each after ", " when an atom was written
    // before it, in this call or, as `printedBefore` says, earlier. Returns
    // whether an atom has been written, counting `printedBefore`.
    bool print(std::ostream& out, bool printedBefore) const;

    // Walks all atoms in predicate order, then set order.
    template <class F>
    void forEach(F&& visit) const {
        for (const Family& f : families_)
            for (const ATOM& a : f.atoms) visit(a);
    }

  private:
    // One predicate's atoms and the index of its plain ones (see atomstore.cpp).
    struct Family {
        Set atoms;
        std::vector<uint64_t> slots;  // empty, or a power of two long
        size_t filled = 0;               // slots holding an atom or an erased mark

        const ATOM* find(const ATOM& atom) const;
        void index(const ATOM* atom);
        void unindex(const ATOM& atom);
        void reindex();
    };
    void growFor(uint32_t predicate);
    std::vector<Family> families_;
};

extern ATOMSTORE EDB;
