#include "grounding/predicateindex.h"

#include <cmath>

#include "grounding/derivedatoms.h"

PREDICATEINDEX* predicateIndex = nullptr;

namespace {

uint32_t hashTerm(TERM t) {
    return ((uint32_t)t.value * 0x9E3779B1u) ^ ((uint32_t)t.type << 30);
}

uint32_t hashArguments(const TERM* arguments, unsigned count) {
    uint32_t h = count;
    for (unsigned i = 0; i < count; ++i) h = (h ^ hashTerm(arguments[i])) * 0x01000193u;
    return h;
}

bool sameArguments(const ATOM& atom, const TERM* arguments, unsigned count) {
    if (atom.arguments.size() != count) return false;
    for (unsigned i = 0; i < count; ++i)
        if (atom.arguments[i] != arguments[i]) return false;
    return true;
}

size_t tableSizeFor(size_t entries) {
    size_t size = 8;
    while (size < 2 * entries) size *= 2;
    return size;
}

}  // namespace

void FamilyView::reset() {
    *this = FamilyView();
}

void FamilyView::build(const ATOMSTORE::Set& source) {
    reset();
    source_ = &source;
    size_ = source.size();
    atoms_.reserve(size_);
    for (const ATOM& a : source) atoms_.push_back(&a);
}

// Groups the atoms by the value of one column with a counting pass and a
// filling pass, so each group keeps set order and is one contiguous run.
void FamilyView::buildColumn(unsigned column) {
    if (columns_.size() <= column) columns_.resize(column + 1);
    ColumnIndex& index = columns_[column];
    index.built = true;
    index.slots.assign(tableSizeFor(atoms_.size()), Slot());
    const size_t mask = index.slots.size() - 1;
    std::vector<uint32_t> slotOf(atoms_.size());
    for (size_t i = 0; i < atoms_.size(); ++i) {
        if (atoms_[i]->arguments.size() <= column) {
            slotOf[i] = UINT32_MAX;
            continue;
        }
        TERM key = atoms_[i]->arguments[column];
        size_t s = hashTerm(key) & mask;
        while (index.slots[s].key.type != -1 && index.slots[s].key != key) s = (s + 1) & mask;
        index.slots[s].key = key;
        index.slots[s].end++;  // counts for now
        slotOf[i] = (uint32_t)s;
    }
    uint32_t next = 0;
    for (Slot& s : index.slots) {
        if (s.key.type == -1) continue;
        s.begin = next;
        next += s.end;
        s.end = s.begin;
    }
    index.grouped.assign(next, nullptr);
    for (size_t i = 0; i < atoms_.size(); ++i)
        if (slotOf[i] != UINT32_MAX) index.grouped[index.slots[slotOf[i]].end++] = atoms_[i];
}

CANDIDATERANGE FamilyView::withValue(unsigned column, TERM value) {
    if (columns_.size() <= column || !columns_[column].built) buildColumn(column);
    const ColumnIndex& index = columns_[column];
    const size_t mask = index.slots.size() - 1;
    for (size_t s = hashTerm(value) & mask; index.slots[s].key.type != -1; s = (s + 1) & mask)
        if (index.slots[s].key == value) {
            const ATOM* const* base = index.grouped.data();
            return {base + index.slots[s].begin, base + index.slots[s].end};
        }
    return {};
}

void FamilyView::buildTuples() {
    tuplesBuilt_ = true;
    tuples_.assign(tableSizeFor(atoms_.size()), 0);
    const size_t mask = tuples_.size() - 1;
    for (size_t i = 0; i < atoms_.size(); ++i) {
        const std::vector<TERM>& args = atoms_[i]->arguments;
        size_t s = hashArguments(args.data(), (unsigned)args.size()) & mask;
        while (tuples_[s] != 0) s = (s + 1) & mask;
        tuples_[s] = (uint32_t)i + 1;
    }
}

bool FamilyView::contains(const TERM* arguments, unsigned count) {
    if (atoms_.empty()) return false;
    if (!tuplesBuilt_) buildTuples();
    const size_t mask = tuples_.size() - 1;
    for (size_t s = hashArguments(arguments, count) & mask; tuples_[s] != 0; s = (s + 1) & mask)
        if (sameArguments(*atoms_[tuples_[s] - 1], arguments, count)) return true;
    return false;
}

PREDICATEINDEX::PREDICATEINDEX() {
    growFor(PREDICATES::count() ? PREDICATES::count() - 1 : 0);
}

void PREDICATEINDEX::growFor(uint32_t predicate) {
    size_t wanted = std::max<size_t>(PREDICATES::count(), (size_t)predicate + 1);
    if (prepared_.size() >= wanted) return;
    prepared_.resize(wanted, 0);
    statistics_.resize(wanted);
    views_.resize(wanted * FAMILY_COUNT);
}

FamilyView& PREDICATEINDEX::view(uint32_t predicate, AtomFamily family, const ATOMSTORE& store) {
    growFor(predicate);
    FamilyView& v = views_[(size_t)predicate * FAMILY_COUNT + family];
    const ATOMSTORE::Set& set = store.predicateRange(predicate);
    if (!v.builtOn(set)) v.build(set);
    return v;
}

double PREDICATEINDEX::statistic(uint32_t predicate, unsigned column) const {
    if (predicate >= statistics_.size() || column >= statistics_[predicate].size()) return 0;
    return statistics_[predicate][column];
}

// Counts, per column at which the preparing atom has a variable, the values not
// seen before in this preparation. Pairs are keyed by the value word alone.
void PREDICATEINDEX::countColumns(const ATOM& preparing, const ATOMSTORE::Set& atoms) {
    std::vector<double>& stats = statistics_[preparing.predicate];
    for (const ATOM& a : atoms) {
        unsigned n = (unsigned)std::min(a.arguments.size(), preparing.arguments.size());
        for (unsigned i = 0; i < n; ++i) {
            if (!preparing.arguments[i].isVariable()) continue;
            uint64_t pair = ((uint64_t)(uint32_t)a.arguments[i].value << 32) | i;
            if (seenValues_.insert(pair).second) stats[i] += 1;
        }
    }
}

void PREDICATEINDEX::prepare(const ATOM& atom, bool notComplete, unsigned base, bool skipStatistics) {
    const uint32_t p = atom.predicate;
    growFor(p);
    prepared_[p] = 1;
    const unsigned arity = PREDICATES::arity(p);
    std::vector<double>& stats = statistics_[p];
    if (stats.size() < arity) stats.resize(arity, 0.0);
    if (!skipStatistics && !notComplete) {
        if (PREDICATES::kind(p) == KIND_EDB) {
            countColumns(atom, EDB.predicateRange(p));
        } else {
            countColumns(atom, derivedAtoms.undefinedAtoms.predicateRange(p));
            countColumns(atom, derivedAtoms.trueAtoms.predicateRange(p));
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
    for (std::vector<double>& s : statistics_) std::fill(s.begin(), s.end(), 0.0);
}

void PREDICATEINDEX::clear() {
    std::fill(prepared_.begin(), prepared_.end(), 0);
    for (FamilyView& v : views_) v.reset();
}

void PREDICATEINDEX::invalidate(uint32_t predicate) {
    if (predicate >= prepared_.size()) return;
    prepared_[predicate] = 0;
    for (int f = FAMILY_TRUE; f <= FAMILY_NEW_UNDEFINED; ++f)
        views_[(size_t)predicate * FAMILY_COUNT + f].reset();
}
