// Preselection: what the look-ahead's preselection finds for every atom, kept
// from one choice point to the next.
//
//   reset(atoms)        every atom stale, nothing eligible
//   stale(atom)         a rule or constraint of the atom may have changed
//   set(atom, ...)      the atom's entry recomputed by the generator
//   sum(), literals()   what the threshold is computed from
//   twoOpen(atom)       the atom's count that the walk compares with the threshold
//   nextEligible(from)  the atoms with an eligible literal, in atom order
//
// Per atom: whether its positive and its negative literal are eligible for a
// look-ahead, the two-open occurrences of each eligible literal, and the head
// atom that a look-ahead on the positive literal lists beside it. The sum
// and the literal count are kept as the sum of the atoms' shares, in the form
// that the preselection pass accumulates them (the negative literal adds the
// positive literal's count again). Invariant: after every stale atom was set
// again, each entry, the shares and the bit set equal a full recomputation.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

class Preselection {
  public:
    void reset(uint32_t atoms);
    void stale(uint32_t atom) {
        if (entries[atom].stale) return;
        entries[atom].stale = 1;
        staleList.push_back(atom);
    }
    std::span<const uint32_t> staleAtoms() const { return staleList; }
    // Every stale atom was set again.
    void clearStale() { staleList.clear(); }
    // The counts are those of eligible literals (0 for the others); the
    // partner is what MODELGENERATOR::singleSupportPartner gives for an atom
    // whose positive literal is eligible, the atom itself otherwise.
    void set(uint32_t atom, bool positive, bool negative, uint32_t positiveCount, uint32_t negativeCount,
             uint32_t partner);

    uint64_t sum() const { return shareSum; }
    uint64_t literals() const { return literalCount; }
    bool eligible(uint32_t atom, bool negative) const {
        return negative ? entries[atom].negative : entries[atom].positive;
    }
    uint32_t count(uint32_t atom, bool negative) const {
        return negative ? entries[atom].negativeCount : entries[atom].positiveCount;
    }
    uint32_t twoOpen(uint32_t atom) const {
        return entries[atom].positiveCount + entries[atom].negativeCount;
    }
    uint32_t partner(uint32_t atom) const { return entries[atom].partner; }
    // The first atom at or after `from` with an eligible literal; the atom
    // count when there is none.
    uint32_t nextEligible(uint32_t from) const;

  private:
    struct Entry {
        uint32_t positiveCount = 0, negativeCount = 0;
        uint32_t partner = 0;
        uint8_t positive = 0, negative = 0, stale = 0;
    };
    std::vector<Entry> entries;
    std::vector<uint32_t> staleList;
    std::vector<uint64_t> eligibleBits;  // bit a: atom a has an eligible literal
    uint64_t shareSum = 0, literalCount = 0;
};

// Inline: a pass over the kept preselection asks for every eligible atom.
inline uint32_t Preselection::nextEligible(uint32_t from) const {
    const uint32_t atoms = (uint32_t)entries.size();
    if (from >= atoms) return atoms;
    size_t word = from / 64;
    uint64_t bits = eligibleBits[word] & (~uint64_t{0} << (from % 64));
    while (bits == 0) {
        if (++word == eligibleBits.size()) return atoms;
        bits = eligibleBits[word];
    }
    return (uint32_t)(word * 64 + (size_t)std::countr_zero(bits));
}
