/*
 * Replaces one atom's entry at a time and adjusts the running totals and eligibility bits by the
 * difference, so no pass over all atoms is needed.
 */
#include "generator/preselection.h"

void Preselection::reset(uint32_t atoms) {
    entries.assign(atoms, Entry{});
    staleList.clear();
    // Needs the fresh entries and the emptied list: stale() skips an atom whose flag is still set.
    for (uint32_t a = 0; a < atoms; ++a) stale(a);
    eligibleBits.assign((atoms + 63) / 64, 0);
    shareSum = literalCount = 0;
}

// An atom's share: its positive literal adds its own count, its negative
// literal the counts of both literals.
void Preselection::set(uint32_t atom, bool positive, bool negative, uint32_t positiveCount,
                       uint32_t negativeCount, uint32_t partner) {
    Entry& e = entries[atom];
    // With both literals eligible and counts 3 and 2, the share is 3 * 2 + 2 = 8.
    auto share = [](const Entry& x) -> uint64_t {
        return x.positive
                   ? (uint64_t)x.positiveCount * (x.negative ? 2 : 1) + (x.negative ? x.negativeCount : 0)
                   : (x.negative ? x.negativeCount : 0);
    };
    // The old share must come off before the fields it is computed from are overwritten.
    shareSum -= share(e);
    literalCount -= e.positive + e.negative;
    e.positive = positive;
    e.negative = negative;
    e.positiveCount = positive ? positiveCount : 0;
    e.negativeCount = negative ? negativeCount : 0;
    e.partner = partner;
    // The atom stays in staleList until clearStale(); marking it stale before then would list it
    // twice.
    e.stale = 0;
    shareSum += share(e);
    literalCount += e.positive + e.negative;
    const uint64_t bit = uint64_t{1} << (atom % 64);
    if (positive || negative)
        eligibleBits[atom / 64] |= bit;
    else
        eligibleBits[atom / 64] &= ~bit;
}
