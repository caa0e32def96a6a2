#include "model/atomwriter.h"

#include "model/ground.h"

bool AtomSelection::shows(uint32_t predicate) const {
    if (PREDICATES::isInternal(predicate)) return false;
    if (filter.empty() && pfilter.empty()) return true;
    const std::string& name = PREDICATES::name(predicate);
    bool negated = !name.empty() && name[0] == '-';
    return filter.count(negated ? name.substr(1) : name) || (!negated && pfilter.count(name));
}

void AtomWriter::write(const ATOM& atom) {
    if (!selection_.shows(atom.predicate)) return;
    separate();
    if (selection_.withoutObject)
        atom.printWithoutObject(out_);
    else
        out_ << atom;
}

void AtomWriter::writeGround(uint32_t index, bool numbered) {
    if (!selection_.shows(groundAtoms.predicate(index))) return;
    separate();
    if (numbered && !groundAtoms.isAggregate(index))
        out_ << index;
    else if (selection_.withoutObject)
        groundAtoms.atom(index).printWithoutObject(out_);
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
