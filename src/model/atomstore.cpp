#include "model/atomstore.h"

ATOMSTORE EDB;

void ATOMSTORE::growFor(uint32_t predicate) {
    size_t wanted = std::max<size_t>(PREDICATES::count(), (size_t)predicate + 1);
    if (sets_.size() < wanted) sets_.resize(wanted);
}

bool ATOMSTORE::add(const ATOM& atom) {
    growFor(atom.predicate);
    return sets_[atom.predicate].insert(atom).second;
}

bool ATOMSTORE::add(ATOM&& atom) {
    growFor(atom.predicate);
    uint32_t p = atom.predicate;
    return sets_[p].insert(std::move(atom)).second;
}

bool ATOMSTORE::contains(const ATOM& atom) const {
    return atom.predicate < sets_.size() && sets_[atom.predicate].count(atom) != 0;
}

const ATOMSTORE::Set& ATOMSTORE::predicateRange(uint32_t predicate) const {
    static const Set none;
    return predicate < sets_.size() ? sets_[predicate] : none;
}

void ATOMSTORE::clear(uint32_t predicate) {
    if (predicate < sets_.size()) sets_[predicate].clear();
}

bool ATOMSTORE::erase(const ATOM& atom) {
    return atom.predicate < sets_.size() && sets_[atom.predicate].erase(atom) != 0;
}

void ATOMSTORE::mergeFrom(ATOMSTORE& source, uint32_t predicate) {
    if (predicate >= source.sets_.size()) return;
    growFor(predicate);
    sets_[predicate].merge(source.sets_[predicate]);
}

size_t ATOMSTORE::size() const {
    size_t n = 0;
    for (const Set& s : sets_) n += s.size();
    return n;
}
