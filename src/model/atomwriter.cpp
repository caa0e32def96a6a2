/*
 * Decides for each atom whether it is printed and in what form, then streams it. Both write paths
 * test the selection first, then repeats, and call separate() only once the atom is certain to be
 * printed, so a skipped atom leaves no stray comma. The shown set and the printed flag live as
 * long as one AtomWriter.
 */
#include "model/atomwriter.h"

#include "model/ground.h"

bool AtomSelection::shows(uint32_t predicate) const {
    if (PREDICATES::isInternal(predicate)) return false;
    if (filter.empty() && pfilter.empty()) return true;
    const std::string& name = PREDICATES::name(predicate);
    bool negated = !name.empty() && name[0] == '-';
    // With "p" only in `pfilter`, "p" passes and "-p" fails; with "p" in `filter`, "-p" is looked
    // up as "p" and passes.
    return filter.count(negated ? name.substr(1) : name) || (!negated && pfilter.count(name));
}

// Only atoms that lost an object argument can look like an atom of another
// object, so only they are kept.
std::optional<std::span<const TERM>> AtomsShownWithoutObject::show(uint32_t predicate,
                                                                   std::span<const TERM> arguments) {
    std::span<const TERM> shown = argumentsWithoutObject(predicate, arguments);
    // Equal lengths mean nothing was dropped, so the insert is skipped and such an atom is
    // returned on every call.
    if (shown.size() != arguments.size() &&
        !shown_.insert(ATOM::fromPredicate(predicate, std::vector<TERM>(shown.begin(), shown.end()))).second)
        return std::nullopt;
    return shown;
}

void AtomWriter::write(const ATOM& atom) {
    if (!selection_.shows(atom.predicate)) return;
    if (atom.isAggregate() || !selection_.withoutObject) {
        separate();
        out_ << atom;
        return;
    }
    std::optional<std::span<const TERM>> shown = writtenWithoutObject_.show(atom.predicate, atom.arguments);
    if (!shown) return;
    separate();
    printAtom(out_, atom.predicate, *shown);
}

void AtomWriter::writeGround(uint32_t index, bool numbered) {
    const uint32_t predicate = groundAtoms.predicate(index);
    if (!selection_.shows(predicate)) return;
    const bool plain = !groundAtoms.isAggregate(index);
    std::optional<std::span<const TERM>> shown;
    if (plain && selection_.withoutObject) {
        // Runs even when just the number is written, so repeats across objects yield one number,
        // the first.
        shown = writtenWithoutObject_.show(predicate, groundAtoms.arguments(index));
        if (!shown) return;
    }
    separate();
    if (numbered && plain)
        out_ << index;
    else if (shown)
        printAtom(out_, predicate, *shown);
    else
        groundAtoms.print(out_, index);
}

void AtomWriter::writeStore(const ATOMSTORE& store) {
    // The walk reuses `a`, so write() must not keep a reference to it.
    store.forEach([this](const ATOM& a) { write(a); });
}

void AtomWriter::separate() {
    if (printed_) out_ << ", ";
    printed_ = true;
}

bool ATOMSTORE::print(std::ostream& out, const AtomSelection& selection, bool printedBefore) const {
    AtomWriter writer(out, selection, printedBefore);
    writer.writeStore(*this);
    return writer.printed();
}
