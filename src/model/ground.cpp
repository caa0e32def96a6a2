#include "model/ground.h"

#include <algorithm>

#include "model/exit.h"
#include "model/settings.h"

GroundAtomTable groundAtoms;
bool groundAtomsFrozen = false;
uint32_t groundAtomCount = 0;

std::vector<GRULE> groundRules;
std::vector<GCONSTRAINT> groundConstraints;
std::vector<GWEAKCONSTRAINT> groundWeakConstraints;
std::vector<GWEAKCONSTRAINT> violatedWeakConstraints;

// Ground atom table
//
// Basic idea: open addressing with linear probing over a power-of-two slot
// array of atom indices; each entry keeps its full hash, so probing compares
// hashes first and growing rehashes without touching the terms. The load stays
// at most one half. Plain atoms keep their arguments in the flat pool `terms_`;
// aggregate atoms (rare) keep an ATOM copy in `aggregates_`.

// Hashes only fields that AGGREGATEATOM::compare requires to be equal and that
// stay fixed while the atom is in the table: not the bounds, which the search
// updates in a shared function.
static uint32_t aggregateHash(const ATOM& atom) {
    const AGGREGATEATOM& a = *atom.aggregate;
    const AGGREGATEFUNCTION& f = a.func();
    uint32_t h = hashMix(0x811C9DC5u, atom.predicate);
    h = hashMix(h, ((uint32_t)a.lowerGuard.type << 28) ^ (uint32_t)a.lowerGuard.value);
    h = hashMix(h, ((uint32_t)a.upperGuard.type << 28) ^ (uint32_t)a.upperGuard.value);
    h = hashMix(h,
                (uint32_t)a.lowerInclusive | (uint32_t)a.upperInclusive << 1 | (uint32_t)a.assignment << 2);
    h = hashMix(h, f.set().hash());
    return h * 0x85EBCA6Bu;
}

int64_t GroundAtomTable::findSlot(uint32_t hash, uint32_t predicate, const TERM* arguments, unsigned count,
                                  const ATOM* aggregateAtom, size_t& slot) const {
    size_t mask = slots_.size() - 1;
    for (slot = hash & mask;; slot = (slot + 1) & mask) {
        uint32_t index = slots_[slot];
        if (index == EMPTY) return -1;
        const Entry& e = entries_[index];
        if (e.hash != hash || e.predicate != predicate) continue;
        if (aggregateAtom) {
            if (e.count == AGGREGATE_ENTRY && ATOM::compare(aggregates_[e.first], *aggregateAtom) == 0)
                return index;
        } else if (e.count == count && std::equal(arguments, arguments + count, terms_.begin() + e.first)) {
            return index;
        }
    }
}

void GroundAtomTable::grow() {
    std::vector<uint32_t> bigger(slots_.size() * 2, EMPTY);
    size_t mask = bigger.size() - 1;
    for (uint32_t index = 0; index < entries_.size(); ++index) {
        size_t slot = entries_[index].hash & mask;
        while (bigger[slot] != EMPTY) slot = (slot + 1) & mask;
        bigger[slot] = index;
    }
    slots_.swap(bigger);
}

uint32_t GroundAtomTable::insertAt(size_t slot, Entry entry) {
    uint32_t index = (uint32_t)entries_.size();
    entries_.push_back(entry);
    slots_[slot] = index;
    if (groundAtomsFrozen) internalError("freeze violation");
    if (2 * entries_.size() > slots_.size()) grow();
    return index;
}

int64_t GroundAtomTable::find(uint32_t predicate, const TERM* arguments, unsigned count) const {
    size_t slot;
    return findSlot(hashArguments(predicate, arguments, count), predicate, arguments, count, nullptr, slot);
}

int64_t GroundAtomTable::find(const ATOM& atom) const {
    if (!atom.aggregate) return find(atom.predicate, atom.arguments.data(), atom.arity());
    size_t slot;
    return findSlot(aggregateHash(atom), atom.predicate, nullptr, 0, &atom, slot);
}

uint32_t GroundAtomTable::intern(uint32_t predicate, const TERM* arguments, unsigned count) {
    uint32_t hash = hashArguments(predicate, arguments, count);
    size_t slot;
    int64_t found = findSlot(hash, predicate, arguments, count, nullptr, slot);
    if (found >= 0) return (uint32_t)found;
    uint32_t first = (uint32_t)terms_.size();
    terms_.insert(terms_.end(), arguments, arguments + count);
    return insertAt(slot, {predicate, first, count, hash});
}

uint32_t GroundAtomTable::intern(const ATOM& atom) {
    if (!atom.aggregate) return intern(atom.predicate, atom.arguments.data(), atom.arity());
    uint32_t hash = aggregateHash(atom);
    size_t slot;
    int64_t found = findSlot(hash, atom.predicate, nullptr, 0, &atom, slot);
    if (found >= 0) return (uint32_t)found;
    uint32_t first = (uint32_t)aggregates_.size();
    aggregates_.push_back(atom);
    return insertAt(slot, {atom.predicate, first, AGGREGATE_ENTRY, hash});
}

std::span<const TERM> GroundAtomTable::arguments(uint32_t atom) const {
    const Entry& e = entries_[atom];
    if (e.count == AGGREGATE_ENTRY) return {};
    return {terms_.data() + e.first, e.count};
}

const AGGREGATEATOM& GroundAtomTable::aggregate(uint32_t atom) const {
    return *aggregates_[entries_[atom].first].aggregate;
}

AGGREGATEATOM& GroundAtomTable::aggregate(uint32_t atom) {
    return *aggregates_[entries_[atom].first].aggregate;
}

ATOM GroundAtomTable::atom(uint32_t atom) const {
    const Entry& e = entries_[atom];
    if (e.count == AGGREGATE_ENTRY) return aggregates_[e.first];
    std::span<const TERM> args = arguments(atom);
    return ATOM::fromPredicate(e.predicate, std::vector<TERM>(args.begin(), args.end()));
}

std::ostream& GroundAtomTable::print(std::ostream& out, uint32_t atom) const {
    const Entry& e = entries_[atom];
    if (e.count == AGGREGATE_ENTRY) return out << aggregates_[e.first];
    return printAtom(out, e.predicate, arguments(atom));
}

void GroundAtomTable::freeze() {
    groundAtomCount = size();
    groundAtomsFrozen = true;
}

// Ground bodies

GCONJUNCTION::GCONJUNCTION(std::vector<GLITERAL> ordered) : literals_(std::move(ordered)) {
    while (firstNegative_ < literals_.size() && !literals_[firstNegative_].negative) ++firstNegative_;
}

void GCONJUNCTION::add(GLITERAL literal) {
    auto first = literal.negative ? literals_.begin() + (std::ptrdiff_t)firstNegative_ : literals_.begin();
    auto last = literal.negative ? literals_.end() : literals_.begin() + (std::ptrdiff_t)firstNegative_;
    if (std::find(first, last, literal) == last) insertLiteral(literal);
}

void GCONJUNCTION::insertLiteral(GLITERAL literal) {
    if (literal.negative) {
        literals_.push_back(literal);
    } else {
        literals_.insert(literals_.begin() + (std::ptrdiff_t)firstNegative_, literal);
        ++firstNegative_;
    }
}

// Printers

std::ostream& printGAtom(std::ostream& out, uint32_t atom) {
    if (satlike && !groundAtoms.isAggregate(atom)) return out << atom;
    return groundAtoms.print(out, atom);
}

const GLITERAL* printGLiterals(std::ostream& out, const GLITERAL* first, const GLITERAL* last,
                               const char* separator, const GAtomWriter& writeAtom) {
    for (const GLITERAL* l = first; l != last; ++l) {
        if (l != first) out << separator;
        if (l->negative) out << "not ";
        writeAtom(out, l->atom);
    }
    return last;
}

static void printBody(std::ostream& out, const GCONJUNCTION& body, const GAtomWriter& writeAtom) {
    printGLiterals(out, body.literals().data(), body.literals().data() + body.size(), ", ", writeAtom);
}

std::ostream& printGRule(std::ostream& out, const GRULE& rule, const GAtomWriter& writeAtom) {
    for (size_t i = 0; i < rule.head.size(); ++i) {
        if (i) out << " v ";
        writeAtom(out, rule.head[i]);
    }
    if (rule.hasBody) {
        out << " :- ";
        printBody(out, rule.body, writeAtom);
    }
    return out << '.';
}

std::ostream& operator<<(std::ostream& out, const GRULE& rule) {
    return printGRule(out, rule, printGAtom);
}

std::ostream& printGConstraint(std::ostream& out, const GCONSTRAINT& constraint,
                               const GAtomWriter& writeAtom) {
    out << ":- ";
    printBody(out, constraint.body, writeAtom);
    return out << '.';
}

std::ostream& operator<<(std::ostream& out, const GCONSTRAINT& constraint) {
    return printGConstraint(out, constraint, printGAtom);
}

std::ostream& printThousandths(std::ostream& out, int64_t thousandths) {
    if (thousandths < 0) {
        out << '-';
        thousandths = -thousandths;
    }
    out << thousandths / 1000;
    if (int fraction = (int)(thousandths % 1000))
        out << '.' << (char)('0' + fraction / 100) << (char)('0' + fraction / 10 % 10)
            << (char)('0' + fraction % 10);
    return out;
}

std::ostream& printGWeakConstraint(std::ostream& out, const GWEAKCONSTRAINT& constraint,
                                   const GAtomWriter& writeAtom) {
    out << ":~ ";
    printBody(out, constraint.body, writeAtom);
    out << ". [";
    if (constraint.weight.type == TERM_INTEGER)
        printThousandths(out, constraint.weight.number());
    else if (constraint.weight.type == TERM_VARIABLE)
        out << constraint.weight;
    out << ':';
    if (constraint.level.type == TERM_INTEGER || constraint.level.type == TERM_VARIABLE)
        out << constraint.level;
    return out << ']';
}

std::ostream& operator<<(std::ostream& out, const GWEAKCONSTRAINT& constraint) {
    return printGWeakConstraint(out, constraint, printGAtom);
}

void printGWeakConstraints(std::ostream& out, const std::vector<GWEAKCONSTRAINT>& constraints,
                           const char* separator, const GAtomWriter& writeAtom) {
    for (size_t i = 0; i < constraints.size(); ++i) {
        if (i) out << separator;
        printGWeakConstraint(out, constraints[i], writeAtom);
    }
}
