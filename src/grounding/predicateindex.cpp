/*
 * Provides fast access to a predicate's atoms by column value, together with per-column statistics
 * for ordering literals. view() builds a family's view on demand, and withValue() indexes a column
 * of it at the first lookup. selectivity() takes a separate path through prepare(), which counts
 * distinct values or, for a predicate still growing, estimates them. Both paths register the
 * predicate in used_, so that invalidateGrowing() can drop what was derived from an unfinished
 * predicate without scanning all of them.
 */
#include "grounding/predicateindex.h"

#include <cmath>

#include "grounding/derivedatoms.h"

namespace {

// Terms of equal value but different type can start at the same slot, since the type affects just
// the top two bits. The full key comparison while probing tells them apart.
uint32_t hashTerm(TERM t) {
    return ((uint32_t)t.value * 0x9E3779B1u) ^ ((uint32_t)t.type << 30);
}

// A power of two lets a mask replace the modulo, and at least half the slots stay free, so probing
// meets an empty one and ends. 4 entries give 8 slots, 5 give 16.
size_t tableSizeFor(size_t entries) {
    size_t size = 8;
    while (size < 2 * entries) size *= 2;
    return size;
}

}  // namespace

// A view never built holds nothing to drop: the grounding driver resets the
// views of every unfinished predicate after each iteration, most of them
// never built.
void FamilyView::reset() {
    if (!store_) return;
    *this = FamilyView();
}

void FamilyView::build(const ATOMSTORE& store, uint32_t predicate) {
    reset();
    store_ = &store;
    predicate_ = predicate;
    version_ = store.version(predicate);
    tuples_ = store.tuples(predicate);
}

// Groups the tuples by the value of one column with a counting pass and a
// filling pass, so each group keeps atom order and is one contiguous run.
void FamilyView::buildColumn(unsigned column) {
    if (columns_.size() <= column) columns_.resize(column + 1);
    ColumnIndex& index = columns_[column];
    index.built = true;
    const size_t n = tuples_.count;
    index.slots.assign(tableSizeFor(n), Slot());
    // A column beyond the arity keeps its empty table, so lookups in it find nothing.
    if (column >= tuples_.arity) return;
    const size_t mask = index.slots.size() - 1;
    std::vector<uint32_t> slotOf(n);
    for (size_t i = 0; i < n; ++i) {
        TERM key = tuples_.at(tuples_.ids[i])[column];
        size_t s = hashTerm(key) & mask;
        while (index.slots[s].key.type != -1 && index.slots[s].key != key) s = (s + 1) & mask;
        index.slots[s].key = key;
        index.slots[s].end++;  // counts for now
        slotOf[i] = (uint32_t)s;
    }
    uint32_t next = 0;
    // Turns counts into start offsets. If value a has ids 10 and 12, b has id 11 and a's slot
    // comes first, a starts at 0 and b at 2. The filling pass then advances each end, giving 10,
    // 12, 11.
    for (Slot& s : index.slots) {
        if (s.key.type == -1) continue;
        s.begin = next;
        next += s.end;
        s.end = s.begin;
    }
    index.grouped.assign(next, 0);
    for (size_t i = 0; i < n; ++i) index.grouped[index.slots[slotOf[i]].end++] = tuples_.ids[i];
}

CANDIDATERANGE FamilyView::withValue(unsigned column, TERM value) {
    if (columns_.size() <= column || !columns_[column].built) buildColumn(column);
    const ColumnIndex& index = columns_[column];
    const size_t mask = index.slots.size() - 1;
    for (size_t s = hashTerm(value) & mask; index.slots[s].key.type != -1; s = (s + 1) & mask)
        if (index.slots[s].key == value) {
            // These pointers lead into the column's own array, which is released when the view is
            // reset or rebuilt.
            const uint32_t* base = index.grouped.data();
            return range(base + index.slots[s].begin, base + index.slots[s].end);
        }
    return {};
}

PREDICATEINDEX::PREDICATEINDEX() {
    // The test avoids wrapping below zero when no predicate exists yet.
    growFor(PREDICATES::count() ? PREDICATES::count() - 1 : 0);
}

// The four arrays grow together, so the size of prepared_ stands for all of them.
void PREDICATEINDEX::growFor(uint32_t predicate) {
    size_t wanted = std::max<size_t>(PREDICATES::count(), (size_t)predicate + 1);
    if (prepared_.size() >= wanted) return;
    prepared_.resize(wanted, 0);
    viewsBuilt_.resize(wanted, 0);
    statistics_.resize(wanted);
    viewBlocks_.resize(wanted, NO_VIEWS);
}

FamilyView& PREDICATEINDEX::view(uint32_t predicate, AtomFamily family, const ATOMSTORE& store) {
    growFor(predicate);
    uint32_t& block = viewBlocks_[predicate];
    if (block == NO_VIEWS) {
        // The block is kept as an offset, which stays right when views_ grows later.
        block = (uint32_t)views_.size();
        views_.resize(views_.size() + FAMILY_COUNT);
    }
    FamilyView& v = views_[block + family];
    if (!v.builtOn(store, predicate)) {
        v.build(store, predicate);
        // Must precede the mark below: once viewsBuilt_ is set, noteUse() takes the predicate as
        // already listed.
        noteUse(predicate);
        viewsBuilt_[predicate] = 1;
    }
    return v;
}

double PREDICATEINDEX::statistic(uint32_t predicate, unsigned column) const {
    if (predicate >= statistics_.size() || column >= statistics_[predicate].size()) return 0;
    return statistics_[predicate][column];
}

// Counts, per column at which the preparing atom has a variable, the values not
// seen before in this preparation. Pairs are keyed by the value word alone.
void PREDICATEINDEX::countColumns(const ATOM& preparing, const ATOMSTORE::Tuples& atoms) {
    std::vector<double>& stats = statistics_[preparing.predicate];
    const unsigned n = (unsigned)std::min<size_t>(atoms.arity, preparing.arguments.size());
    for (size_t k = 0; k < atoms.count; ++k) {
        const TERM* arguments = atoms.at(atoms.ids[k]);
        for (unsigned i = 0; i < n; ++i) {
            if (!preparing.arguments[i].isVariable()) continue;
            // The column number sits in the low half, so the same value in two columns is counted
            // once for each.
            uint64_t pair = ((uint64_t)(uint32_t)arguments[i].value << 32) | i;
            if (seenValues_.insert(pair).second) stats[i] += 1;
        }
    }
}

void PREDICATEINDEX::prepare(const ATOM& atom, bool notComplete, unsigned base, bool skipStatistics) {
    const uint32_t p = atom.predicate;
    growFor(p);
    noteUse(p);
    prepared_[p] = 1;
    const unsigned arity = PREDICATES::arity(p);
    std::vector<double>& stats = statistics_[p];
    if (stats.size() < arity) stats.resize(arity, 0.0);
    if (!skipStatistics && !notComplete) {
        if (PREDICATES::kind(p) == KIND_EDB) {
            countColumns(atom, EDB.tuples(p));
        } else {
            // Both calls share seenValues_, so a value found among undefined and true atoms counts
            // once.
            countColumns(atom, derivedAtoms.undefinedAtoms.tuples(p));
            countColumns(atom, derivedAtoms.trueAtoms.tuples(p));
        }
    }
    if (!skipStatistics && notComplete && arity > 0)
        for (double& s : stats) s = std::pow((double)base, 1.0 / arity);
    seenValues_.clear();
}

double PREDICATEINDEX::selectivity(const ATOM& atom, bool notComplete, unsigned column, unsigned base) {
    if (!isPrepared(atom.predicate)) prepare(atom, notComplete, base, false);
    return statistic(atom.predicate, column);
}

void PREDICATEINDEX::reset() {
    std::fill(prepared_.begin(), prepared_.end(), 0);
    // countColumns() adds to the statistics, so they must be zero before a new preparation.
    for (std::vector<double>& s : statistics_) std::fill(s.begin(), s.end(), 0.0);
}

void PREDICATEINDEX::clear() {
    used_.clear();
    std::fill(prepared_.begin(), prepared_.end(), 0);
    std::fill(viewsBuilt_.begin(), viewsBuilt_.end(), 0);
    for (FamilyView& v : views_) v.reset();
}

// Only a predicate that is prepared or has views needs invalidating; the first
// of the two marks puts it on the list.
void PREDICATEINDEX::noteUse(uint32_t predicate) {
    // After reset() a predicate can be listed twice, which does no harm because invalidating it
    // again changes nothing.
    if (!prepared_[predicate] && !viewsBuilt_[predicate]) used_.push_back(predicate);
}

void PREDICATEINDEX::invalidateGrowing(const uint8_t* complete) {
    for (uint32_t p : used_)
        if (!complete[p]) invalidate(p);
    // Complete predicates leave the list as well but keep their marks and views, since their atoms
    // no longer change.
    used_.clear();
}

void PREDICATEINDEX::invalidate(uint32_t predicate) {
    if (predicate >= prepared_.size()) return;
    prepared_[predicate] = 0;
    // The mark is set in view() after a block was assigned, so past this test viewBlocks_ holds a
    // real offset.
    if (!viewsBuilt_[predicate]) return;
    viewsBuilt_[predicate] = 0;
    for (int f = FAMILY_TRUE; f <= FAMILY_NEW_UNDEFINED; ++f) views_[viewBlocks_[predicate] + f].reset();
}
