// The candidates of a look-ahead and the bounded best-first list that holds
// them for one decision level.
//
//   CANDIDATE                  a looked-ahead literal with the records of its own
//                              look-ahead and (with --complpt) of its complement's
//   combineHeuristicValues     the two records of a candidate merged into one
//   compareCombinedCandidates  two candidates by one criterion on merged values
//   LOOKAHEAD                  the list, best first, at most `capacity` long; its
//                              look-ahead passes (run, lookAheadLiteral) are in
//                              lookaheadpasses.cpp, the pass over kept candidates
//                              in lookaheadreuse.cpp
//   KeptKeys                   the keys of every literal's last candidate made of
//                              kept look-ahead results, reused while both still hold
//
// The list keeps one spare slot beyond its capacity, and records are copied
// into slots whose cost vectors already have their size, so a look-ahead
// allocates nothing once every slot has been used.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "generator/heuristicvalue.h"

class MODELGENERATOR;
struct INTERPRETATION;

// The two-open count that an atom needs for its literals to be looked ahead:
// the average over the eligible literals, none at the first level.
uint64_t lookaheadThreshold(uint64_t sum, uint64_t literals, int level);

struct CANDIDATE {
    uint32_t atom = 0;
    bool negative = false;            // the literal is the negation of the atom
    HEURISTICVALUE values;            // the literal's own look-ahead
    bool hasComplement = false;       // complementValues holds a record
    HEURISTICVALUE complementValues;  // the complement literal's look-ahead
    // With --complpt and a keyed list: the list holds the candidate's merged
    // quantities of its criteria, in order (LOOKAHEAD::computeKeys).
    bool hasKeys = false;
};

// Writes into `out` the candidate's own record a merged with its complement
// record b by the record arithmetic of the kind; kinds 5 and 6 take the worse
// or the better record by the first criterion of `criteria` that decides
// (a, resp. b, when none does). Any other kind gives a record of zeros.
void combineHeuristicValues(const std::vector<unsigned>& criteria, unsigned kind, const CANDIDATE& candidate,
                            HEURISTICVALUE& out);

// Positive when A is better than B by `criterion` on their values merged by
// `kind`; `scratchA` and `scratchB` receive merged records where the criterion
// needs whole records. An unknown criterion ends the run.
int compareCombinedCandidates(const std::vector<unsigned>& criteria, unsigned criterion, unsigned kind,
                              const CANDIDATE& a, const CANDIDATE& b, HEURISTICVALUE& scratchA,
                              HEURISTICVALUE& scratchB);

// The look-ahead cache's stamps (LookaheadCache::Result::stamp) of the
// results that a candidate's own and complement records hold; 0 for a record
// that is no kept result.
struct RecordStamps {
    uint32_t own = 0, complement = 0;
};

// The keys of each literal's last keyed candidate of a list whose two
// records were kept look-ahead results, with those results' stamps (the
// slots of KeptCandidates keep the keys of theirs, and only read these). While the cache finds
// both results with the same stamps the records, and so the keys, are the
// same. Literals are 2 * atom + negative; stamps hold within one generation
// of the cache (LookaheadCache::generation). One flat row of 32-bit words per
// literal, the two stamps and then the keys, so that a look-up mostly reads
// one cache line; keys beyond 32 bits are not kept.
class KeptKeys {
  public:
    // Rows for `literals` literals of `keyCount` keys; every row is
    // forgotten when that layout changes.
    void prepare(size_t literals, uint32_t keyCount);
    // Whether the literal has keys for these stamps; if so they are copied
    // to `keys`.
    bool find(uint32_t literal, RecordStamps stamps, uint32_t generation, int64_t* keys) const {
        if (generation != stampsOf || stamps.own == 0 || stamps.complement == 0) return false;
        const uint32_t* row = words.data() + literal * width;
        if (row[0] != stamps.own || row[1] != stamps.complement) return false;
        for (size_t k = 2; k < width; ++k) keys[k - 2] = (int32_t)row[k];
        return true;
    }
    // The literal's kept keys for these stamps, or null when it has none.
    const int32_t* row(uint32_t literal, RecordStamps stamps, uint32_t generation) const {
        if (generation != stampsOf || stamps.own == 0 || stamps.complement == 0) return nullptr;
        const uint32_t* row = words.data() + literal * width;
        if (row[0] != stamps.own || row[1] != stamps.complement) return nullptr;
        return reinterpret_cast<const int32_t*>(row + 2);
    }
    // Keeps the literal's keys for stamps that are both non-zero.
    void store(uint32_t literal, RecordStamps stamps, uint32_t generation, const int64_t* keys);

  private:
    size_t width = 2;       // words per row
    uint32_t stampsOf = 0;  // the generation of the stamps in the rows
    std::vector<uint32_t> words;
};

class LOOKAHEAD {
  public:
    struct Shared;
    LOOKAHEAD(MODELGENERATOR* generator, int capacity, unsigned levels);

    // Empties the list for a new use over `interpretation`.
    void reset(INTERPRETATION* interpretation);
    // Inserts the literal with copies of its records (no complement record
    // when `complement` is null): before the first candidate that is not
    // better, so equal candidates end up newest first; a full list drops its
    // last candidate, and a candidate worse than a full list's last is dropped.
    // Keys of a literal whose records are the kept results of `stamps` are
    // taken from the generator's KeptKeys when it has them.
    void insertCandidate(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                         const HEURISTICVALUE* complement, RecordStamps stamps = {});
    // Positive when `n` is better than `e`: with --complpt on merged values
    // over the criterion and kind lists in step, otherwise on the own records.
    int compare(const CANDIDATE& n, const CANDIDATE& e);

    bool empty() const { return length == 0; }
    int size() const { return length; }
    int limit() const { return capacity; }
    const CANDIDATE& front() const { return best[order[0]]; }
    const CANDIDATE& at(int i) const { return best[order[i]]; }
    // Removes the front candidate.
    void popFront();

    // ---- lookaheadpasses.cpp, lookaheadreuse.cpp ----

    // One look-ahead over the open literals into the list; the caller clears
    // the generator's done bits and two-open counters first. False when the
    // interpretation was found inconsistent.
    bool run();
    // Looks ahead on one literal (and with --complpt its complement); a failed
    // look-ahead's complement is asserted, otherwise the literal is listed.
    // False on a conflict.
    bool lookAheadLiteral(uint32_t atom, bool negative, unsigned& successes, unsigned& failures);

  private:
    // The passes of run: one with its own preselection over every atom, and
    // the first pass over the generator's kept preselection.
    bool fullPass(unsigned& successes, unsigned& failures);
    bool keptPass(unsigned& successes, unsigned& failures);
    // The walk of keptPass from the atom `from`, whose literals before
    // `firstLiteral` (0 the positive, 1 the negative, 2 both) are done.
    bool keptWalk(uint32_t from, unsigned firstLiteral, uint64_t threshold, unsigned& successes,
                  unsigned& failures);
    // The first pass over the kept preselection through the generator's
    // KeptCandidates: the units whose candidates may have changed are
    // visited, the list is the best of the kept candidates. Used where
    // candidates compare by keys alone (keyed, no guarded criterion, no
    // cost levels).
    bool reusedPass(unsigned& successes, unsigned& failures);
    bool reusable();
    // A failed look-ahead in reusedPass: the units before the visited one
    // add their counts and marks and the list takes the best of the slots
    // listed so far, so that the pass goes on as keptWalk. The kept
    // candidates stay for the next pass, which visits the unit again.
    void endReuse(unsigned& successes);
    // The list as the best `capacity` kept candidates among the slots below `end`.
    void listKept(uint32_t end);
    // Whether a unit before the one visited marked the positive literal done.
    bool positiveDone(uint32_t atom) const;
    // Lists a candidate of lookAheadLiteral: during reusedPass into the
    // visited unit's slot (keepCandidate, false when its keys do not fit
    // there), else into the list.
    void listCandidate(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                       const HEURISTICVALUE* complement, RecordStamps stamps, unsigned& successes);
    bool keepCandidate(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                       const HEURISTICVALUE& complement, RecordStamps stamps);
    // Whether the records are of the list's level count, the only one its keys take.
    bool ofLevels(const HEURISTICVALUE& v) const {
        return v.violatedCost.count() == levels && v.satisfiedCost.count() == levels;
    }
    // The keys of a candidate, from `kept` when it has them for the stamps;
    // whether they came from there.
    bool candidateKeys(const KeptKeys& kept, uint32_t generation, uint32_t literal, const HEURISTICVALUE& own,
                       const HEURISTICVALUE& complement, RecordStamps stamps, int64_t* keys) const {
        if (kept.find(literal, stamps, generation, keys)) return true;
        computeKeys(own, complement, keys);
        return false;
    }
    // lookAheadLiteral, counting the run's choice point before the first one.
    bool offerLiteral(uint32_t atom, bool negative, unsigned& successes, unsigned& failures);
    // The run's choice point, counted once.
    void countChoicePoint();
    // Look-aheads known from kept results count as performed; the first
    // counts the run's choice point.
    void countKeptLookaheads(uint64_t lookaheads);
    // The visit of lookAheadLiteral when it is known from kept results and
    // kept keys alone that it would list nothing; false, having done
    // nothing, when that is not known.
    bool droppedVisit(uint32_t atom, bool negative, unsigned& successes);

    // When every criterion of the list is a known criterion other than the
    // chain and no kind picks a record by the criteria (kinds 5 to 8), the
    // merged quantities of a candidate depend on it alone and compute
    // nothing else: they are computed once, at its insertion, as keys, and
    // two candidates compare by their keys. Each criterion has one key (two
    // when it is guarded: first whether mbtResolved is 0; one per level for
    // the cost criteria), larger being better.
    // The forms of criterion that computeKeys takes without the general
    // measure: one must-be-true decrease of weight 1, one counter, a cost.
    enum class KeyShape : uint8_t { DECREASE, DECREASE2, DECREASE3, COUNTER, COST, OTHER };
    struct KeyedCriterion {
        uint32_t first, count;  // its keys in CANDIDATE::keys
        bool guarded;           // undecided when the first keys differ
        bool negated;           // a criterion of 1000 or more
        const CriterionRow* row;
        unsigned kind;
        KeyShape shape;
    };
    // The shape of a keyed criterion's row.
    static KeyShape shapeOf(const CriterionRow& row);
    // Lays the keys out for the generator's criteria, at the start of a fill.
    void prepareKeys();
    // The keys of a candidate with these records.
    void computeKeys(const HEURISTICVALUE& own, const HEURISTICVALUE& complement, int64_t* keys) const;
    // The keys of the candidate in a slot of best: keyCount of them per slot
    // in one array, so that a list per decision level holds no array per
    // candidate.
    int64_t* keysOf(const CANDIDATE& c) { return slotKeys.data() + (size_t)(&c - best.data()) * keyCount; }
    // The keys of one criterion, from its first key on, merged by KIND.
    template <unsigned KIND>
    void criterionKeys(const KeyedCriterion& c, const HEURISTICVALUE& own, const HEURISTICVALUE& complement,
                       int64_t* key) const;
    // As compare, on the keys (those of n may be kept 32-bit keys).
    template <class KEY>
    int compareKeys(const KEY* n, const int64_t* e) const;

    MODELGENERATOR* generator;
    INTERPRETATION* interpretation = nullptr;
    // The slots; the list is best[order[0]], ..., best[order[length - 1]], best
    // first, then the spare slots. Insertions move the slot numbers, not the
    // candidates with their records.
    std::vector<CANDIDATE> best;
    std::vector<uint32_t> order;
    std::vector<int64_t> slotKeys;
    int capacity;
    unsigned levels;  // of the cost vectors of the records
    int length = 0;
    bool counted = false;  // the run has counted its choice point
    // The length of the value trail for which the kept preselection holds
    // during a pass over it (SIZE_MAX in other passes).
    size_t keptTrail = SIZE_MAX;
    HEURISTICVALUE scratchNew, scratchListed;
    // Where listCandidate puts a candidate: into the list, or during
    // reusedPass into the visited unit's slot of the kept candidates.
    enum class Listing : uint8_t { LIST, KEPT_SLOTS };
    Listing listing = Listing::LIST;
    // The unit visited by reusedPass: its atom, the marks and partner of its
    // visit and of its last one, and whether it read a result that is not kept.
    uint32_t unit = 0, unitPartner = 0, unitOldPartner = 0;
    uint8_t unitMarks = 0, unitOldMarks = 0;
    bool unitUnkept = false;
    // The key layout of the last fill, copied from the generator's Shared
    // (prepareKeys).
    bool keyed = false;
    std::span<const KeyedCriterion> keyedCriteria;
    uint32_t keyCount = 0;
    bool anyGuarded = false;
    bool mixedKinds = false;  // the keyed criteria do not all have the kind of the first
};

// What the lists of one generator share, so that the list of a decision level
// holds little beyond its candidates: the key layout, which depends only on
// the generator's criterion and kind lists and switches and the level count,
// and the scratch of a fill (one list fills at a time).
struct LOOKAHEAD::Shared {
    // What the layout was made for: the criterion and kind lists, whether
    // keys were allowed at all, and the cost levels of the records.
    bool laidOut = false, keyable = false;
    unsigned levels = 0;
    std::vector<unsigned> criteria, kinds;
    bool keyed = false;
    std::vector<KeyedCriterion> keyedCriteria;
    uint32_t keyCount = 0;
    bool anyGuarded = false, mixedKinds = false;

    std::vector<int64_t> scratchKeys;  // keyCount of them, sized by prepareKeys
    std::vector<uint32_t> bestSlots;
    // The literals (2 * atom + negative) that fullPass found eligible, in order.
    std::vector<uint32_t> eligibleLiterals;
};
