// The state of backjumping (backjumping.cpp): the reason of every
// assignment, the level sets of the reason pool and the walk that finds the
// decision levels a conflict depends on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What forced an assignment of the search, read back when a conflict asks
// which decision levels it depends on. `ref` names the rule, constraint,
// aggregate function, atom or reason-pool entry of the kind.
enum ReasonKind : uint8_t {
    REASON_NONE,             // nothing (a conflict's missing second part)
    REASON_ALL,              // every level up to the assignment's own
    REASON_DECISION,         // the choice (or look-ahead assumption) that opened its level
    REASON_RULE,             // the other literals of rule `ref`
    REASON_CONSTRAINT,       // the other literals of constraint `ref`
    REASON_SUPPORT,          // atom `ref` and what keeps every other rule from supporting it
    REASON_AGGREGATE,        // the elements and aggregate atoms of aggregate function `ref`
    REASON_AGGREGATE_LOWER,  // its aggregate atoms and true or must-be-true elements (#count, #sum)
    REASON_AGGREGATE_UPPER,  // its aggregate atoms and false elements (#count, #sum)
    REASON_UNFOUNDED,        // the unfounded set stored at reason-pool entry `ref`
    REASON_LEVELS,           // the level set stored at reason-pool entry `ref`
};
struct Reason {
    ReasonKind kind = REASON_ALL;
    uint32_t ref = 0;
};

// A set of decision levels: every level from 1 to allUpTo, and the levels of
// `above` (increasing, each above allUpTo).
struct LevelSet {
    uint32_t allUpTo = 0;
    std::vector<uint32_t> above;

    bool contains(uint32_t level) const;
    // The set without `level` and every level above it.
    void dropFrom(uint32_t level);
    void setAll(uint32_t upTo) {
        allUpTo = upTo;
        above.clear();
    }
};

// Where an atom's value came from: its position on the value trail plus
// one (0 for the unrecorded values of the initial propagation), its
// decision level and its reason. `assigned` is the atom's first value,
// `resolved` the change of a must-be-true atom to true.
struct Assignment {
    uint32_t stamp = 0;
    uint32_t level = 0;
    Reason reason;
};
// A reason waiting in the walk, explaining a value set at `stamp` on
// `level` (skipping `except`).
struct PendingReason {
    Reason reason;
    uint32_t stamp, level, except;
};

// What a reason reads of a true atom: that it holds (true or
// must-be-true, which its first value gives) or that it is true (which
// a must-be-true atom became by its second).
enum AtomRead : uint8_t { READ_HOLDS, READ_TRUE };

// The reasons of the search's assignments, per atom; the reason pool (level
// sets and unfounded sets, dropped with their decision level; the pool's size
// when level d opened is reasonPoolMarks[d]). The last conflict, and the
// levels that the last failure depends on.
struct BackjumpState {
    // Whether this run keeps reasons: with backjumping, and without weak
    // constraints, whose cost bound ties a failure to every level anyway;
    // until a trial of the first walks shows that failures hardly ever
    // leave a level out (conflictLevels).
    bool reasonsKept = false;
    static constexpr uint32_t REASON_TRIAL_WALKS = 1024, REASON_TRIAL_NARROWED = 32;
    uint32_t trialWalks = 0, trialNarrowed = 0;
    std::vector<Assignment> assigned, resolved;
    std::vector<uint32_t> reasonPool;
    std::vector<size_t> reasonPoolMarks;
    Reason conflict, conflictAlso;
    uint32_t conflictAtom = UINT32_MAX;  // none
    LevelSet failureLevels;
    // Per complement queued on lookAheadQueue: the reason of its failed look-ahead.
    std::vector<Reason> lookaheadReasons;
    size_t lookaheadReasonHead = 0;
    // The walk of conflictLevels: pending reasons, atoms whose reasons were
    // queued (bit 1 the first value, bit 2 the change to true), marked levels.
    std::vector<PendingReason> pendingReasons;
    std::vector<uint8_t> reasonVisited;
    std::vector<uint32_t> visitedAtoms;
    std::vector<uint8_t> unfoundedMember;  // the atoms of the unfounded set being walked
    // Per atom, the unfounded set (pool entry plus one) whose walked part
    // holds it; the atoms so marked, and the part being grown.
    std::vector<uint32_t> explainedBy, explainedAtoms, unfoundedPart;
    std::vector<uint8_t> levelMarked;
    std::vector<uint32_t> markedLevels;
    // Every level up to walkAllUpTo is in; markedAbove levels above it, up to walkComplete, are marked.
    uint32_t walkAllUpTo = 0, markedAbove = 0, walkComplete = 0;
};
