#include "model/atomwriter.h"

#include "model/ground.h"

bool AtomSelection::shows(uint32_t predicate) const {
    if (PREDICATES::isInternal(predicate)) return false;
    if (filter.empty() && pfilter.empty()) return true;
    const std::string& name = PREDICATES::name(predicate);
    bool negated = !name.empty() && name[0] == '-';
    return filter.count(negated ? name.substr(1) : name) || (!negated && pfilter.count(name));
}

bool AtomsShownWithoutObject::firstShowing(uint32_t predicate, std::span<const TERM> arguments) {
    std::span<const TERM> shown = argumentsWithoutObject(predicate, arguments);
    return shown_.insert(ATOM::fromPredicate(predicate, std::vector<TERM>(shown.begin(), shown.end())))
        .second;
}

bool AtomWriter::writes(uint32_t predicate, std::span<const TERM> arguments) {
    if (!selection_.shows(predicate)) return false;
    return !selection_.withoutObject || writtenWithoutObject_.firstShowing(predicate, arguments);
}

void AtomWriter::write(const ATOM& atom) {
    if (!writes(atom.predicate, atom.arguments)) return;
    separate();
    if (selection_.withoutObject)
        atom.printWithoutObject(out_);
    else
        out_ << atom;
}

void AtomWriter::writeGround(uint32_t index, bool numbered) {
    const uint32_t predicate = groundAtoms.predicate(index);
    if (groundAtoms.isAggregate(index) ? !selection_.shows(predicate)
                                       : !writes(predicate, groundAtoms.arguments(index)))
        return;
    separate();
    if (numbered && !groundAtoms.isAggregate(index))
        out_ << index;
    else if (selection_.withoutObject && !groundAtoms.isAggregate(index))
        printAtom(out_, predicate, argumentsWithoutObject(predicate, groundAtoms.arguments(index)));
    else
        groundAtoms.print(out_, index);
}

void AtomWriter::writeStore(const ATOMSTORE& store) {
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
