/*
 * Builds, copies, orders and prints the atoms and literals of the non-ground program. The
 * constructors that take a name register the predicate first, so a clash ends the run before an
 * atom exists, while lookups by name leave the predicate table as it is. Comparison and printing
 * branch on whether an atom owns aggregate data, and plain atoms go through the shared argument
 * helpers. Whether an object argument is hidden depends on the predicate table at the moment of
 * the call.
 */
#include "model/atom.h"

#include <cstdlib>
#include <iostream>

#include "model/aggregate.h"
#include "model/exit.h"

uint32_t registerPredicate(std::string_view name, unsigned arity, PredicateKind kind) {
    auto [p, ok] = PREDICATES::add(name, arity, kind);
    if (ok || kind == KIND_UNCHECKED) return p;
    // The arities agree here, so the refusal can only come from the kind.
    if (PREDICATES::arity(p) == arity) internalError("ATOM constructor");
    exitAtOnce(name, ", first used with arity ", PREDICATES::arity(p), ", now seen with arity ", arity, ".");
}

// Defaulted here rather than in the header because destroying the owned aggregate needs the
// complete AGGREGATEATOM type.
ATOM::ATOM() = default;
ATOM::~ATOM() = default;
ATOM::ATOM(ATOM&& other) noexcept = default;
ATOM& ATOM::operator=(ATOM&& other) noexcept = default;

ATOM::ATOM(std::string_view name, const std::vector<TERM>* arguments, PredicateKind kind)
    : predicate(registerPredicate(name, arguments ? (unsigned)arguments->size() : 0, kind)) {
    if (arguments) this->arguments = *arguments;
}

ATOM::ATOM(std::string_view name, const std::vector<TERM>& arguments, PredicateKind kind)
    : ATOM(name, &arguments, kind) {}

ATOM::ATOM(std::string_view keyword, AGGREGATEATOM&& aggregate)
    : predicate(registerPredicate(keyword, 0, KIND_AGGREGATE)),
      aggregate(std::make_unique<AGGREGATEATOM>(std::move(aggregate))) {}

ATOM ATOM::fromPredicate(uint32_t predicate, std::vector<TERM> arguments) {
    ATOM a;
    a.predicate = predicate;
    a.arguments = std::move(arguments);
    return a;
}

ATOM::ATOM(const ATOM& other)
    : predicate(other.predicate),
      arguments(other.arguments),
      aggregate(other.aggregate ? std::make_unique<AGGREGATEATOM>(*other.aggregate) : nullptr) {}

ATOM& ATOM::operator=(const ATOM& other) {
    // The copy is complete before the move replaces anything, so an exception while copying leaves
    // this atom unchanged.
    if (this != &other) *this = ATOM(other);
    return *this;
}

int compareArguments(const TERM* a, unsigned aCount, const TERM* b, unsigned bCount) {
    // The count decides before any term is looked at: (9) sorts before (1,1), as 1 - 2 is
    // negative. Callers may rely on the sign only.
    if (aCount != bCount) return (int)aCount - (int)bCount;
    for (unsigned i = 0; i < aCount; ++i)
        if (int c = TERM::compare(a[i], b[i])) return c;
    return 0;
}

int compareArguments(const std::vector<TERM>& a, const std::vector<TERM>& b) {
    return compareArguments(a.data(), (unsigned)a.size(), b.data(), (unsigned)b.size());
}

int ATOM::compare(const ATOM& a, const ATOM& b) {
    if (a.predicate != b.predicate) return a.predicate < b.predicate ? -1 : 1;
    if (a.aggregate || b.aggregate) {
        // Under one predicate number, an atom without aggregate data sorts before one that has it,
        // so neither null pointer is dereferenced below.
        if (!a.aggregate || !b.aggregate) return a.aggregate ? 1 : -1;
        return AGGREGATEATOM::compare(*a.aggregate, *b.aggregate);
    }
    return compareArguments(a.arguments, b.arguments);
}

static void printArguments(std::ostream& out, const TERM* first, const TERM* last) {
    if (first == last) return;
    out << '(';
    for (const TERM* t = first; t != last; ++t) {
        if (t != first) out << ',';
        TERM::print(*t, out);
    }
    out << ')';
}

std::ostream& printAtom(std::ostream& out, uint32_t predicate, std::span<const TERM> arguments) {
    out << PREDICATES::name(predicate);
    printArguments(out, arguments.data(), arguments.data() + arguments.size());
    return out;
}

std::ostream& operator<<(std::ostream& out, const ATOM& atom) {
    if (atom.aggregate) return out << *atom.aggregate;
    return printAtom(out, atom.predicate, atom.arguments);
}

std::string toggleStrongNegation(std::string_view name) {
    return name.starts_with('-') ? std::string(name.substr(1)) : "-" + std::string(name);
}

bool hasComplementPredicate(uint32_t predicate) {
    return PREDICATES::find(toggleStrongNegation(PREDICATES::name(predicate))) >= 0;
}

std::span<const TERM> argumentsWithoutObject(uint32_t predicate, std::span<const TERM> arguments) {
    // The empty test must stay, since subspan(1) of an empty span is undefined. The result views
    // the caller's terms and must not outlive them.
    if (arguments.empty() || !hasComplementPredicate(predicate)) return arguments;
    return arguments.subspan(1);
}

bool ATOM::hasComplement() const {
    return hasComplementPredicate(predicate);
}

std::ostream& ATOM::printWithoutObject(std::ostream& out) const {
    return printAtom(out, predicate, argumentsWithoutObject(predicate, arguments));
}

void ATOM::prependArgument(TERM term) {
    // Read before the insertion, which changes arity(). The recorded arity belongs to the
    // predicate: the first atom p(a,b) raises it from 2 to 3, and a second one then finds 3
    // instead of 2 and leaves it.
    unsigned oldCount = arity();
    arguments.insert(arguments.begin(), term);
    if (PREDICATES::arity(predicate) == oldCount) PREDICATES::setArity(predicate, oldCount + 1);
}

void ATOM::copyAggregate(ATOM& target, const AGGREGATEATOM* aggregate) {
    target.aggregate = aggregate ? std::make_unique<AGGREGATEATOM>(*aggregate) : nullptr;
}

bool assignKnownPredicateAtom(std::string_view name, const std::vector<TERM>* arguments, ATOM& target) {
    long p = PREDICATES::find(name);
    if (p < 0) return false;
    // The arguments are copied before the target is assigned, so they may be the target's own;
    // null gives an atom without arguments.
    target = ATOM::fromPredicate((uint32_t)p, arguments ? *arguments : std::vector<TERM>());
    return true;
}

std::ostream& operator<<(std::ostream& out, const LITERAL& literal) {
    if (literal.negative) out << "not ";
    return out << literal.atom;
}
