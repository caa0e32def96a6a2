/*
 * Keeps candidates in three slots per atom and tracks which atoms' units must be visited again. A
 * visit runs nextPending, leave, setSlot for what it lists, then enter or interrupt; enter
 * compares the new marks with the old ones handed out by leave and makes later units pending when
 * what they read has changed. Slot changes flow up a winner tree, from which best reads the top
 * slots of a prefix. Units are also chained by partner and filed in buckets by count, so a changed
 * mark or threshold reaches the units concerned without a scan of them all.
 */
#include "generator/keptcandidates.h"

#include <algorithm>
#include <bit>

void KeptCandidates::reset(uint32_t atoms, uint32_t keyCount, uint32_t generation) {
    keyWidth = keyCount;
    generationOf = generation;
    const uint32_t slots = 3 * atoms;
    // With 5 atoms there are 15 slots and 16 leaves, so slot s sits at node 16 + s; node i has the
    // children 2 * i and 2 * i + 1.
    leaves = std::bit_ceil(std::max(slots, 1u));
    winner.assign(2 * (size_t)leaves, NONE);
    slotAtom.assign(slots, NONE);
    // The keys and records of an empty slot are never read.
    keyWords = (keyCount + 1) / 2;
    slotKeys.resize((size_t)slots * keyWords);
    packed.assign(keyWords, 0);
    slotRecords.resize(2 * (size_t)slots);
    units.assign(atoms, Unit{});
    readers.assign(atoms, NONE);
    unkeptUnits.clear();
    copies.clear();
    pendingBits.assign((atoms + 63) / 64, 0);
    pendingWords.assign((pendingBits.size() + 63) / 64, 0);
    cursor = 0;
    buckets.assign(BUCKETS, {});
    lookaheads = successes = 0;
    passesSinceReset = 0;
    threshold = 0;
    // A sweep from unit 0 visits every unit, so no pending bit has to be set here.
    sweepFrom = 0;
    deferred = false;
    valid = true;
}

// ---- the tree ----

// Larger keys first; of equal keys the later slot, as a list puts a new
// candidate before the equal ones.
bool KeptCandidates::better(uint32_t x, uint32_t y) const {
    if (y == NONE) return x != NONE;
    if (x == NONE) return false;
    const uint64_t *a = wordsOf(x), *b = wordsOf(y);
    for (uint32_t w = 0; w < keyWords; ++w)
        if (a[w] != b[w]) return a[w] > b[w];
    return x > y;
}

void KeptCandidates::update(uint32_t slot) {
    uint32_t node = leaves + slot;
    winner[node] = slotAtom[slot] == NONE ? NONE : slot;
    if (deferred) return;
    for (node >>= 1; node >= 1; node >>= 1) {
        const uint32_t left = winner[2 * node], right = winner[2 * node + 1];
        const uint32_t w = better(right, left) ? right : left;
        // When the slot itself wins here its keys may have changed, so the nodes above must
        // compare again even though the winner's number is the same.
        if (winner[node] == w && w != slot) break;  // nothing above changes
        winner[node] = w;
    }
}

void KeptCandidates::build() {
    deferred = false;
    // Counting down settles both children before their parent.
    for (uint32_t node = leaves; node-- > 1;) {
        const uint32_t left = winner[2 * node], right = winner[2 * node + 1];
        winner[node] = better(right, left) ? right : left;
    }
}

bool KeptCandidates::setSlot(uint32_t slot, uint32_t atom, bool negative, const int64_t* keys, Record own,
                             Record complement) {
    // A key offset by 2^31 fits a half when it fits 32 bits.
    auto half = [](int64_t key) { return (uint64_t)key - (uint64_t)INT32_MIN; };
    const uint32_t pairs = keyWidth / 2;
    for (uint32_t w = 0; w < pairs; ++w) {
        const uint64_t high = half(keys[2 * w]), low = half(keys[2 * w + 1]);
        // A key below INT32_MIN wraps to a huge value, so this one test catches keys out of range
        // on either side. The words go to `packed` first, which leaves the slot untouched on
        // failure.
        if ((high | low) > UINT32_MAX) return false;
        packed[w] = high << 32 | low;
    }
    if (pairs != keyWords) {
        const uint64_t high = half(keys[keyWidth - 1]);
        if (high > UINT32_MAX) return false;
        // An odd last key takes the high half; the low half is zero in every slot and never
        // decides a comparison.
        packed[pairs] = high << 32;
    }
    uint64_t* kept = slotKeys.data() + (size_t)slot * keyWords;
    // A slot set again with the keys it has leaves the tree as it is.
    const bool same = slotAtom[slot] != NONE && std::equal(packed.begin(), packed.end(), kept);
    slotAtom[slot] = 2 * atom + negative;
    std::copy(packed.begin(), packed.end(), kept);
    slotRecords[2 * (size_t)slot] = own;
    slotRecords[2 * (size_t)slot + 1] = complement;
    slotsSet |= (uint8_t)(1u << (slot % 3));
    if (!same) update(slot);
    return true;
}

void KeptCandidates::keysInto(uint32_t slot, int64_t* keys) const {
    const uint64_t* words = wordsOf(slot);
    for (uint32_t k = 0; k < keyWidth; ++k)
        keys[k] = (int64_t)(uint32_t)(words[k / 2] >> (k % 2 == 0 ? 32 : 0)) + INT32_MIN;
}

void KeptCandidates::clearSlot(uint32_t slot) {
    if (slotAtom[slot] == NONE) return;
    slotAtom[slot] = NONE;
    update(slot);
}

void KeptCandidates::settleSlots(uint32_t atom) {
    // Each round drops the lowest set bit: with slotsSet 5 only bit 1 is unset, so just slot 3 *
    // atom + 1 is emptied.
    for (uint32_t unset = ~slotsSet & ALL_SLOTS; unset != 0; unset &= unset - 1)
        clearSlot(3 * atom + (uint32_t)std::countr_zero(unset));
    slotsSet = ALL_SLOTS;
}

// Best first over the tree: the nodes that cover the slots below `end`
// start the frontier; taking a node's winner replaces the node by the
// siblings of the path down to that winner, which cover the rest of it.
void KeptCandidates::best(uint32_t end, int count, std::vector<uint32_t>& out) {
    if (deferred) build();
    out.clear();
    frontier.clear();
    // With 16 leaves and `end` 6 the range is nodes 16 to 21; the climb pushes node 10 (slots 4
    // and 5), then node 4 (slots 0 to 3).
    for (uint32_t l = leaves, r = leaves + std::min(end, leaves); l < r; l >>= 1, r >>= 1) {
        if (l & 1) frontier.push_back(l++);
        if (r & 1) frontier.push_back(--r);
    }
    while ((int)out.size() < count) {
        size_t at = frontier.size();
        for (size_t i = 0; i < frontier.size(); ++i)
            if (winner[frontier[i]] != NONE &&
                (at == frontier.size() || better(winner[frontier[i]], winner[frontier[at]])))
                at = i;
        // No node has a winner left, so the result is shorter than `count`.
        if (at == frontier.size()) return;
        const uint32_t node = frontier[at], w = winner[node], leaf = leaves + w;
        out.push_back(w);
        frontier[at] = frontier.back();
        frontier.pop_back();
        // The width difference is the leaf's depth below the node. Taking leaf 18 from node 4
        // gives shifts 1 and 0, whose siblings 8 and 19 cover slots 0, 1 and 3.
        for (int shift = std::bit_width(leaf) - std::bit_width(node); shift-- > 0;) {
            const uint32_t onPath = leaf >> shift;
            if (winner[onPath ^ 1] != NONE) frontier.push_back(onPath ^ 1);
        }
    }
}

// ---- the units ----

// The words after the first come from the bits of the non-empty words, so
// that a pass pays for the pending units and not for every word.
uint32_t KeptCandidates::firstPending(uint32_t from) const {
    const size_t word = from / 64;
    if (word >= pendingBits.size()) return NONE;
    if (const uint64_t bits = pendingBits[word] & (~uint64_t{0} << (from % 64)))
        return (uint32_t)(word * 64 + (size_t)std::countr_zero(bits));
    const size_t next = word + 1;
    for (size_t group = next / 64; group < pendingWords.size(); ++group) {
        uint64_t words = pendingWords[group];
        if (group == next / 64) words &= ~uint64_t{0} << (next % 64);
        if (words == 0) continue;
        const size_t w = group * 64 + (size_t)std::countr_zero(words);
        // A set bit in pendingWords promises a nonzero word, so the bit count stays below 64;
        // clearPending keeps this true.
        return (uint32_t)(w * 64 + (size_t)std::countr_zero(pendingBits[w]));
    }
    return NONE;
}

void KeptCandidates::markReaders(uint32_t partner, uint32_t after) {
    // Readers are chained in the order they entered, not by atom, so the whole chain is walked.
    for (uint32_t u = readers[partner]; u != NONE; u = units[u].nextReader)
        if (after == NONE || u > after) markPending(u);
}

// Pending units are set bits; within a pass only later units become
// pending, so the first pending unit from the last visited one on is the
// next in order. From the start of a sweep on every unit is visited, its
// bit cleared.
bool KeptCandidates::nextPending(uint32_t& atom) {
    const uint32_t size = (uint32_t)units.size(), marked = std::min(sweepFrom, size);
    if (cursor < marked) {
        const uint32_t a = firstPending(cursor);
        if (a < marked) {
            // Cleared before the visit, so that a mark set during it, as by interrupt, survives
            // for the next pass.
            clearPending(a);
            atom = a;
            cursor = a + 1;
            return true;
        }
    }
    cursor = std::max(cursor, marked);
    if (cursor < size) {
        atom = cursor++;
        clearPending(atom);
        return true;
    }
    // Reached only when the pass runs to its end; a pass that stops earlier leaves the rest of the
    // sweep to the next one.
    sweepFrom = NONE;
    return false;
}

void KeptCandidates::markUnkeptPending() {
    for (uint32_t a : unkeptUnits) markPending(a);
    unkeptUnits.clear();
}

// Needs the partner still set, as the head of the chain is found through it; leave therefore calls
// this before it clears the partner.
void KeptCandidates::unlinkReader(uint32_t atom) {
    Unit& u = units[atom];
    if (u.partner == NONE) return;
    if (u.previousReader != NONE)
        units[u.previousReader].nextReader = u.nextReader;
    else
        readers[u.partner] = u.nextReader;
    if (u.nextReader != NONE) units[u.nextReader].previousReader = u.previousReader;
    u.nextReader = u.previousReader = NONE;
}

void KeptCandidates::leave(uint32_t atom, uint8_t& oldMarks, uint32_t& oldPartner) {
    slotsSet = 0;
    Unit& u = units[atom];
    unlinkReader(atom);
    oldMarks = u.marks;
    oldPartner = u.partner;
    u.marks = 0;
    u.partner = NONE;
    // The totals lose this unit's share until enter adds the new one; zeroing the unit's counts
    // keeps a share from being subtracted twice.
    lookaheads -= u.lookaheads;
    successes -= u.successes;
    u.lookaheads = u.successes = 0;
}

void KeptCandidates::file(uint32_t atom, bool eligible, uint32_t twoOpen) {
    Unit& u = units[atom];
    if (u.bucketIndex != NONE) {
        // The old count names the bucket, so u.twoOpen is overwritten only after the removal. The
        // bucket's last unit fills the gap, which keeps removal constant in time but the bucket
        // unordered.
        std::vector<uint32_t>& old = buckets[bucketOf(u.twoOpen)];
        units[old.back()].bucketIndex = u.bucketIndex;
        old[u.bucketIndex] = old.back();
        old.pop_back();
        u.bucketIndex = NONE;
    }
    u.twoOpen = twoOpen;
    if (!eligible) return;
    u.bucketIndex = (uint32_t)buckets[bucketOf(twoOpen)].size();
    buckets[bucketOf(twoOpen)].push_back(atom);
}

// Expects the unit to have been through leave: it is put at the head of its partner's chain and
// its counts are added without taking out earlier ones.
void KeptCandidates::enter(uint32_t atom, uint8_t marks, uint32_t partner, uint32_t lookaheadCount,
                           uint32_t successCount, bool unkept, bool eligible, uint32_t twoOpen,
                           uint8_t oldMarks, uint32_t oldPartner) {
    settleSlots(atom);
    Unit& u = units[atom];
    u.visited = passes;
    u.marks = marks;
    u.partner = partner;
    if (partner != NONE) {
        u.nextReader = readers[partner];
        u.previousReader = NONE;
        if (u.nextReader != NONE) units[u.nextReader].previousReader = atom;
        readers[partner] = atom;
    }
    u.lookaheads = lookaheadCount;
    u.successes = successCount;
    lookaheads += lookaheadCount;
    successes += successCount;
    u.unkept = unkept;
    if (unkept) unkeptUnits.push_back(atom);
    // Most units stay filed where they were.
    if (u.bucketIndex != NONE && eligible && bucketOf(u.twoOpen) == bucketOf(twoOpen))
        u.twoOpen = twoOpen;
    else
        file(atom, eligible, twoOpen);
    // Later units read the positive marks: their own, and their partner's.
    auto marked = [](uint8_t m, uint32_t p, uint32_t a) {
        return (a != NONE && p == a && (m & MARK_PARTNER));
    };
    if ((marks ^ oldMarks) & MARK_POSITIVE) markReaders(atom, atom);
    // If unit 7 moves its partner mark from atom 4 to atom 9, both atoms read differently: unit 9
    // becomes pending, and so do the readers of 4 and of 9 after unit 7. Earlier units do not
    // depend on unit 7's marks. When both partners are the same, the second round only repeats the
    // marks.
    for (uint32_t b : {oldPartner, partner}) {
        if (b == NONE || marked(marks, partner, b) == marked(oldMarks, oldPartner, b)) continue;
        if (b > atom) markPending(b);
        markReaders(b, atom);
    }
}

void KeptCandidates::interrupt(uint32_t atom, bool eligible, uint32_t twoOpen, uint8_t oldMarks,
                               uint32_t oldPartner) {
    enter(atom, 0, NONE, 0, 0, false, eligible, twoOpen, oldMarks, oldPartner);
    markPending(atom);
    // The sweep has passed the units up to this one, so from now on pending bits speak for them;
    // the max keeps the start from moving back when a unit before the sweep is interrupted.
    if (sweepFrom != NONE) sweepFrom = std::max(sweepFrom, atom + 1);
}

// The mark can come from the atom's own unit or from a unit that has the atom as its partner, so
// both are looked at.
bool KeptCandidates::positiveDoneBefore(uint32_t atom, uint32_t before) const {
    if (atom < before && (units[atom].marks & MARK_POSITIVE)) return true;
    for (uint32_t u = readers[atom]; u != NONE; u = units[u].nextReader)
        if (u < before && (units[u].marks & MARK_PARTNER)) return true;
    return false;
}

void KeptCandidates::setThreshold(uint64_t to) {
    if (to == threshold) return;
    const uint64_t low = std::min(to, threshold), high = std::max(to, threshold);
    threshold = to;
    // Going from 5 to 3 marks buckets 3 and 4. The last bucket mixes all counts from 63 on, so
    // going from 70 to 80 marks it whole, which may add visits but misses no unit.
    for (uint64_t b = std::min<uint64_t>(low, BUCKETS - 1); b < BUCKETS && (b < high || b == BUCKETS - 1);
         ++b)
        for (uint32_t a : buckets[b]) markPending(a);
}
