#include "model/atomstore.h"

#include <algorithm>
#include <cstring>

#include "model/exit.h"

ATOMSTORE EDB;

// A family: arena, hash and lazily kept order
//
// Basic idea:
// - Tuple t of a family holds its `arity` terms at terms[t * arity]; tuples
//   are appended and never move until the family is compacted.
// - Membership: open addressing with linear probing over a power-of-two array
//   of 64-bit slots, each the upper half of the tuple's hash (a tag that
//   rejects most probes without touching the arena) and the tuple number plus
//   2 (0 free, 1 erased). Erased tuples leave a mark so that probe chains stay
//   intact; the array is rebuilt when atoms and marks fill three quarters of
//   it, to a size that the atoms fill at most half of.
// - Order: `order` lists the tuples below `orderedUpTo` in ATOM::compare
//   order; a walk first settles the family (settle), merging in the tuples
//   added since.
// - Erasing marks the tuple; the walk drops it from `order`, and when erased
//   tuples outnumber the live ones the arena is rebuilt in atom order.
// Invariant: `version` changes with every change of the atoms, so views over
// the flat data know when they are stale.

static constexpr uint64_t FREE = 0, ERASED = 1;
static uint64_t versions = 0;

static uint64_t hashTuple(const TERM* arguments, unsigned count) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ count;
    for (unsigned i = 0; i < count; ++i) {
        h ^= (uint64_t)(uint32_t)arguments[i].type << 32 | (uint32_t)arguments[i].value;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
}

static bool sameTuple(const TERM* a, const TERM* b, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A word per term that orders as TERM::compare does: type first, then the
// value word for variables and constants, the number for integers, nothing
// for the null constant.
static uint64_t orderKey(TERM t) {
    uint32_t word = 0;
    if (t.type == TERM_INTEGER)
        word = (uint32_t)t.number() ^ 0x80000000u;
    else if (t.type != TERM_NULL)
        word = (uint32_t)t.value ^ 0x80000000u;
    return (uint64_t)(uint32_t)t.type << 32 | word;
}

static bool tupleLess(const TERM* a, const TERM* b, unsigned count) {
    for (unsigned i = 0; i < count; ++i)
        if (a[i] != b[i]) return TERM::compare(a[i], b[i]) < 0;
    return false;
}

// Sorts tuple numbers by the order keys of their terms. Rows of keys are
// sorted by value for the common small arities, which keeps the sort within
// contiguous memory; wider tuples sort positions into one key array.
template <unsigned N>
static void sortRows(std::vector<uint32_t>& ids, const TERM* terms) {
    struct Row {
        uint64_t key[N];
        uint32_t id;
    };
    std::vector<Row> rows(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const TERM* t = terms + (size_t)ids[i] * N;
        for (unsigned j = 0; j < N; ++j) rows[i].key[j] = orderKey(t[j]);
        rows[i].id = ids[i];
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        for (unsigned j = 0; j < N; ++j)
            if (a.key[j] != b.key[j]) return a.key[j] < b.key[j];
        return false;
    });
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = rows[i].id;
}

static void sortTuples(std::vector<uint32_t>& ids, const TERM* terms, unsigned arity) {
    switch (arity) {
        case 0:
            return;
        case 1:
            return sortRows<1>(ids, terms);
        case 2:
            return sortRows<2>(ids, terms);
        case 3:
            return sortRows<3>(ids, terms);
    }
    const size_t k = ids.size();
    std::vector<uint64_t> keys(k * arity);
    for (size_t i = 0; i < k; ++i)
        for (unsigned j = 0; j < arity; ++j)
            keys[i * arity + j] = orderKey(terms[(size_t)ids[i] * arity + j]);
    std::vector<uint32_t> positions(k);
    for (size_t i = 0; i < k; ++i) positions[i] = (uint32_t)i;
    std::sort(positions.begin(), positions.end(), [&](uint32_t a, uint32_t b) {
        return std::lexicographical_compare(&keys[a * arity], &keys[a * arity] + arity, &keys[b * arity],
                                            &keys[b * arity] + arity);
    });
    for (size_t i = 0; i < k; ++i) positions[i] = ids[positions[i]];
    ids.swap(positions);
}

// Merges ascending runs, the one at bounds[i] reaching to the next bound or
// the end, pairwise until one run is left.
template <class LESS>
static void mergeRuns(std::vector<uint32_t>& ids, std::vector<uint32_t> bounds, LESS less) {
    if (bounds.size() < 2) return;
    std::vector<uint32_t> buffer(ids.size());
    while (bounds.size() > 1) {
        std::vector<uint32_t> next;
        for (size_t r = 0; r < bounds.size(); r += 2) {
            const uint32_t begin = bounds[r];
            const uint32_t middle = r + 1 < bounds.size() ? bounds[r + 1] : (uint32_t)ids.size();
            const uint32_t end = r + 2 < bounds.size() ? bounds[r + 2] : (uint32_t)ids.size();
            std::merge(ids.begin() + begin, ids.begin() + middle, ids.begin() + middle, ids.begin() + end,
                       buffer.begin() + begin, less);
            next.push_back(begin);
        }
        ids.swap(buffer);
        bounds.swap(next);
    }
}

void ATOMSTORE::touch(Family& family) {
    family.version = ++versions;
}

int64_t ATOMSTORE::Family::find(const TERM* arguments, uint64_t hash) const {
    if (slots.empty()) return -1;
    const size_t mask = slots.size() - 1;
    const uint64_t tag = hash >> 32;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
        const uint64_t slot = slots[s];
        if (slot == FREE) return -1;
        if (slot != ERASED && slot >> 32 == tag) {
            const uint32_t id = (uint32_t)slot - 2;
            if (sameTuple(at(id), arguments, arity)) return id;
        }
    }
}

// The tuple is known to be absent.
void ATOMSTORE::Family::insertSlot(uint32_t id, uint64_t hash) {
    const size_t mask = slots.size() - 1;
    size_t s = hash & mask;
    while (slots[s] != FREE && slots[s] != ERASED) s = (s + 1) & mask;
    if (slots[s] == FREE) ++filled;
    slots[s] = (hash >> 32) << 32 | (uint64_t)(id + 2);
}

void ATOMSTORE::Family::rehash() {
    reserve(live + 1);
}

// Rebuilds the slots at a size that `atoms` atoms fill at most half of.
void ATOMSTORE::Family::reserve(size_t atoms) {
    size_t size = 16;
    while (size < 2 * atoms) size *= 2;
    slots.assign(size, FREE);
    filled = 0;
    for (uint32_t id = 0; id < tupleCount; ++id)
        if (erased.empty() || !erased[id]) insertSlot(id, hashTuple(at(id), arity));
}

void ATOMSTORE::Family::append(const TERM* arguments, uint64_t hash) {
    if (tupleCount >= UINT32_MAX - 2) internalError("ATOMSTORE size");
    const uint32_t id = tupleCount;
    if (!tailShuffled && id > orderedUpTo && !tupleLess(at(id - 1), arguments, arity)) {
        runStarts.push_back(id);
        // Runs are worth merging only while they are long: merged, walking
        // them costs log(runs) per atom against log(atoms) for a sort.
        if (runStarts.size() > 64 && 8 * runStarts.size() > id - orderedUpTo) {
            tailShuffled = true;
            runStarts = std::vector<uint32_t>();
        }
    }
    terms.insert(terms.end(), arguments, arguments + arity);
    if (!erased.empty()) erased.push_back(0);
    ++tupleCount;
    ++live;
    if (4 * (filled + 1) > 3 * slots.size())
        rehash();
    else
        insertSlot(id, hash);
}

// The tuples added since the last settle are put in order and merged into
// `order` in one linear pass. Adding notes where the added tuples stop
// ascending; while the ascending runs are few and long (each merge of an
// ordered family appends one, so a settled store grows by one run per
// iteration) they are merged pairwise, otherwise sorted.
void ATOMSTORE::Family::settle() {
    if (orderedUpTo == tupleCount && !orderHasErased) return;
    auto isErased = [&](uint32_t id) { return !erased.empty() && erased[id]; };
    if (orderHasErased) std::erase_if(order, isErased);
    orderHasErased = false;
    auto less = [&](uint32_t a, uint32_t b) { return tupleLess(at(a), at(b), arity); };
    // The live tuples of the tail, with the positions at which its runs begin.
    std::vector<uint32_t> fresh, bounds = {0};
    fresh.reserve(tupleCount - orderedUpTo);
    size_t run = 0;
    for (uint32_t id = orderedUpTo; id < tupleCount; ++id) {
        if (run < runStarts.size() && runStarts[run] == id) {
            if (bounds.back() != fresh.size()) bounds.push_back((uint32_t)fresh.size());
            ++run;
        }
        if (!isErased(id)) fresh.push_back(id);
    }
    if (tailShuffled)
        sortTuples(fresh, terms.data(), arity);
    else
        mergeRuns(fresh, bounds, less);
    tailShuffled = false;
    runStarts.clear();
    if (order.empty()) {
        order.swap(fresh);
    } else if (!fresh.empty()) {
        if (less(order.back(), fresh.front())) {
            order.insert(order.end(), fresh.begin(), fresh.end());
        } else {
            std::vector<uint32_t> merged(order.size() + fresh.size());
            std::merge(order.begin(), order.end(), fresh.begin(), fresh.end(), merged.begin(), less);
            order.swap(merged);
        }
    }
    orderedUpTo = tupleCount;
}

// Rebuilds the arena without erased tuples, in atom order.
void ATOMSTORE::Family::compact() {
    settle();
    std::vector<TERM> packed;
    packed.reserve((size_t)live * arity);
    for (uint32_t id : order) packed.insert(packed.end(), at(id), at(id) + arity);
    terms.swap(packed);
    tupleCount = live;
    dead = 0;
    erased.clear();
    for (uint32_t i = 0; i < live; ++i) order[i] = i;
    orderedUpTo = live;
    rehash();
}

ATOMSTORE::Family& ATOMSTORE::familyOf(uint32_t predicate) {
    if (slots_.size() <= predicate) slots_.resize((size_t)predicate + 1, NO_FAMILY);
    if (slots_[predicate] == NO_FAMILY) {
        slots_[predicate] = (uint32_t)families_.size();
        families_.emplace_back();
        used_.push_back(predicate);
    }
    return families_[slots_[predicate]];
}

void ATOMSTORE::clear() {
    for (uint32_t p : used_) slots_[p] = NO_FAMILY;
    used_.clear();
    families_.clear();
}

ATOMSTORE::Family& ATOMSTORE::familyFor(uint32_t predicate, unsigned count) {
    Family& family = familyOf(predicate);
    if (family.live == 0 && family.arity != count) {
        family = Family();
        family.arity = count;
    }
    if (family.arity != count) internalError("ATOMSTORE arity");
    return family;
}

bool ATOMSTORE::add(const ATOM& atom) {
    if (atom.isAggregate()) internalError("ATOMSTORE aggregate atom");
    return add(atom.predicate, atom.arguments.data(), atom.arity());
}

bool ATOMSTORE::add(uint32_t predicate, const TERM* arguments, unsigned count) {
    Family& family = familyFor(predicate, count);
    const uint64_t hash = hashTuple(arguments, count);
    if (family.find(arguments, hash) >= 0) return false;
    family.append(arguments, hash);
    touch(family);
    return true;
}

bool ATOMSTORE::contains(uint32_t predicate, const TERM* arguments, unsigned count) const {
    const Family* family = findFamily(predicate);
    if (!family || family->live == 0 || family->arity != count) return false;
    return family->find(arguments, hashTuple(arguments, count)) >= 0;
}

ATOMSTORE::Tuples ATOMSTORE::tuples(uint32_t predicate) const {
    Family* found = const_cast<ATOMSTORE*>(this)->findFamily(predicate);
    if (!found || found->live == 0) return {};
    Family& family = *found;
    family.settle();
    return {family.terms.data(), family.order.data(), family.order.size(), family.arity};
}

void ATOMSTORE::clear(uint32_t predicate) {
    Family* family = findFamily(predicate);
    if (!family) return;
    *family = Family();
    touch(*family);
}

bool ATOMSTORE::erase(uint32_t predicate, const TERM* arguments, unsigned count) {
    Family* found = findFamily(predicate);
    if (!found || found->live == 0 || found->arity != count) return false;
    Family& family = *found;
    const uint64_t hash = hashTuple(arguments, count);
    const int64_t id = family.find(arguments, hash);
    if (id < 0) return false;
    const size_t mask = family.slots.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask)
        if ((uint32_t)family.slots[s] == (uint32_t)id + 2) {
            family.slots[s] = ERASED;
            break;
        }
    if (family.erased.empty()) family.erased.assign(family.tupleCount, 0);
    family.erased[id] = 1;
    if ((uint32_t)id < family.orderedUpTo) family.orderHasErased = true;
    --family.live;
    ++family.dead;
    touch(family);
    if (family.live == 0)
        clear(predicate);
    else if (family.dead > family.live && family.dead >= 32)
        family.compact();
    return true;
}

// Appends, in the source's order, every atom of `source` that this store
// lacks; the source keeps only those this store had already.
void ATOMSTORE::mergeFrom(ATOMSTORE& source, uint32_t predicate) {
    Family* found = source.findFamily(predicate);
    if (&source == this || !found || found->live == 0) return;
    Family& from = *found;
    Family& to = familyFor(predicate, from.arity);
    if (to.live == 0) {
        std::swap(to, from);
        from = Family();
        touch(to);
        touch(from);
        return;
    }
    from.settle();
    const unsigned arity = from.arity;
    // The probes of a large target miss the cache: the table is grown for all
    // atoms first, so its size stays fixed, and each probe is announced to
    // the memory system a few atoms ahead.
    const size_t k = from.order.size();
    if (4 * (to.filled + k) > 3 * to.slots.size()) to.reserve(to.live + k);
    std::vector<uint64_t> hashes(k);
    for (size_t i = 0; i < k; ++i) hashes[i] = hashTuple(from.at(from.order[i]), arity);
    constexpr size_t AHEAD = 8;
    const size_t mask = to.slots.size() - 1;
    std::vector<TERM> kept;
    size_t keptCount = 0;
    for (size_t i = 0; i < k; ++i) {
        if (i + AHEAD < k) __builtin_prefetch(&to.slots[hashes[i + AHEAD] & mask]);
        const TERM* arguments = from.at(from.order[i]);
        const uint64_t hash = hashes[i];
        if (to.find(arguments, hash) >= 0) {
            kept.insert(kept.end(), arguments, arguments + arity);
            ++keptCount;
        } else {
            to.append(arguments, hash);
        }
    }
    touch(to);
    source.clear(predicate);
    for (size_t i = 0; i < keptCount; ++i) source.add(predicate, kept.data() + i * arity, arity);
}

size_t ATOMSTORE::size() const {
    size_t n = 0;
    for (const Family& f : families_) n += f.live;
    return n;
}

ATOMSTORE::iterator::iterator(uint32_t predicate, Tuples tuples, size_t position)
    : tuples_(tuples), position_(position) {
    atom_.predicate = predicate;
}

const ATOM& ATOMSTORE::iterator::operator*() const {
    const TERM* t = tuples_.at(tuples_.ids[position_]);
    atom_.arguments.assign(t, t + tuples_.arity);
    return atom_;
}
