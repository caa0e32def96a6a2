#include "model/atomstore.h"

#include "model/exit.h"

ATOMSTORE EDB;

// The index of a family
//
// Basic idea: open addressing with linear probing over a power-of-two array of
// pointers to the set's nodes, which never move while the atom is in the set
// (std::set::merge and node handles keep them). Each slot packs the node
// address (user-space addresses fit in 48 bits) with the top 16 bits of the
// atom's hash, so a probe dereferences only entries whose tag matches. Erased
// atoms leave a mark so that probe chains stay intact; the array is rebuilt
// without marks when live atoms and marks fill more than three quarters of it,
// to a size that the atoms fill at most half of. Aggregate atoms are not
// indexed: their order compares contents that no hash covers, so they are
// looked up in the ordered set.

static constexpr uint64_t FREE = 0, ERASED = 1, ADDRESS = (uint64_t(1) << 48) - 1;

static uint32_t hashOf(const ATOM& atom) {
    return hashArguments(atom.predicate, atom.arguments.data(), (unsigned)atom.arguments.size());
}

static uint64_t slotOf(const ATOM* atom, uint32_t hash) {
    if (reinterpret_cast<uintptr_t>(atom) > ADDRESS) internalError("ATOMSTORE index");
    return uint64_t(hash >> 16) << 48 | reinterpret_cast<uintptr_t>(atom);
}

static const ATOM* atomIn(uint64_t slot) { return reinterpret_cast<const ATOM*>(slot & ADDRESS); }

// Whether a live slot holds `atom`, whose hash is `hash` (same predicate by construction).
static bool holds(uint64_t slot, const ATOM& atom, uint32_t hash) {
    return slot > ERASED && (slot >> 48) == (hash >> 16) && atomIn(slot)->arguments == atom.arguments;
}

const ATOM* ATOMSTORE::Family::find(const ATOM& atom) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    const uint32_t hash = hashOf(atom);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        if (slots[slot] == FREE) return nullptr;
        if (holds(slots[slot], atom, hash)) return atomIn(slots[slot]);
    }
}

// `atom` is already in the set, so a rebuild takes it in.
void ATOMSTORE::Family::index(const ATOM* atom) {
    if (4 * (filled + 1) > 3 * slots.size()) return reindex();
    const size_t mask = slots.size() - 1;
    const uint32_t hash = hashOf(*atom);
    size_t slot = hash & mask;
    while (slots[slot] != FREE) slot = (slot + 1) & mask;
    slots[slot] = slotOf(atom, hash);
    ++filled;
}

void ATOMSTORE::Family::unindex(const ATOM& atom) {
    if (slots.empty()) return;
    const size_t mask = slots.size() - 1;
    const uint32_t hash = hashOf(atom);
    for (size_t slot = hash & mask; slots[slot] != FREE; slot = (slot + 1) & mask)
        if (holds(slots[slot], atom, hash)) {
            slots[slot] = ERASED;
            return;
        }
}

// Rebuilds the array from the set, sized so that the set fills at most half of it.
void ATOMSTORE::Family::reindex() {
    size_t size = 16;
    while (size < 2 * atoms.size()) size *= 2;
    slots.assign(size, FREE);
    filled = 0;
    const size_t mask = size - 1;
    for (const ATOM& a : atoms) {
        if (a.isAggregate()) continue;
        const uint32_t hash = hashOf(a);
        size_t slot = hash & mask;
        while (slots[slot] != FREE) slot = (slot + 1) & mask;
        slots[slot] = slotOf(&a, hash);
        ++filled;
    }
}

void ATOMSTORE::growFor(uint32_t predicate) {
    size_t wanted = std::max<size_t>(PREDICATES::count(), (size_t)predicate + 1);
    if (families_.size() < wanted) families_.resize(wanted);
}

bool ATOMSTORE::add(const ATOM& atom) {
    if (!atom.isAggregate() && contains(atom)) return false;
    return add(ATOM(atom));
}

bool ATOMSTORE::add(ATOM&& atom) {
    growFor(atom.predicate);
    Family& family = families_[atom.predicate];
    if (atom.isAggregate()) return family.atoms.insert(std::move(atom)).second;
    if (family.find(atom)) return false;
    family.index(&*family.atoms.insert(std::move(atom)).first);
    return true;
}

bool ATOMSTORE::contains(const ATOM& atom) const {
    if (atom.predicate >= families_.size()) return false;
    const Family& family = families_[atom.predicate];
    if (atom.isAggregate()) return family.atoms.count(atom) != 0;
    return family.find(atom) != nullptr;
}

const ATOMSTORE::Set& ATOMSTORE::predicateRange(uint32_t predicate) const {
    static const Set none;
    return predicate < families_.size() ? families_[predicate].atoms : none;
}

void ATOMSTORE::clear(uint32_t predicate) {
    if (predicate < families_.size()) families_[predicate] = Family();
}

bool ATOMSTORE::erase(const ATOM& atom) {
    if (atom.predicate >= families_.size()) return false;
    Family& family = families_[atom.predicate];
    if (!atom.isAggregate()) {
        if (!family.find(atom)) return false;
        family.unindex(atom);
    }
    return family.atoms.erase(atom) != 0;
}

// Moves every atom of `source` that this store lacks, node by node, so the
// indexes of both follow; what stays behind is re-indexed in `source`.
void ATOMSTORE::mergeFrom(ATOMSTORE& source, uint32_t predicate) {
    if (predicate >= source.families_.size()) return;
    growFor(predicate);
    Family& from = source.families_[predicate];
    Family& to = families_[predicate];
    if (to.atoms.empty()) {
        std::swap(to, from);
        return;
    }
    for (auto it = from.atoms.begin(); it != from.atoms.end();) {
        const ATOM& atom = *it;
        const bool present = atom.isAggregate() ? to.atoms.count(atom) != 0 : to.find(atom) != nullptr;
        if (present) {
            ++it;
            continue;
        }
        auto node = from.atoms.extract(it++);
        const ATOM* moved = &*to.atoms.insert(std::move(node)).position;
        if (!moved->isAggregate()) to.index(moved);
    }
    if (from.atoms.empty())
        from = Family();
    else
        from.reindex();
}

size_t ATOMSTORE::size() const {
    size_t n = 0;
    for (const Family& f : families_) n += f.atoms.size();
    return n;
}
