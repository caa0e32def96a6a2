// Writing the atoms that an answer shows. Atoms of internal predicates and
// those that the selection's filters leave out are skipped; with objects the
// object argument is not written, and an atom that holds in several objects
// is written once, where it comes first; ", " goes between written atoms only.
//
//   AtomSelection            the -filter and -pfilter names and whether objects exist
//   AtomsShownWithoutObject  the atoms an answer has shown without object argument
//   AtomWriter               writes non-ground atoms, stores and ground atoms by number
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>

#include "model/atomstore.h"

struct AtomSelection {
    // -filter: predicates shown with their true negations; -pfilter: predicates
    // shown, positive atoms only. Both empty: every predicate is shown.
    const std::set<std::string>& filter;
    const std::set<std::string>& pfilter;
    bool withoutObject = false;

    bool shows(uint32_t predicate) const;
};

// The atoms an answer has shown with objects, without their object
// argument: an atom that holds in several objects shows once.
class AtomsShownWithoutObject {
  public:
    // The atom's arguments as shown, or none when it was shown before, in
    // this or another object.
    std::optional<std::span<const TERM>> show(uint32_t predicate, std::span<const TERM> arguments);

  private:
    std::set<ATOM, AtomLess> shown_;
};

class AtomWriter {
  public:
    // `printedBefore` says whether an atom was written before this writer started.
    AtomWriter(std::ostream& out, const AtomSelection& selection, bool printedBefore)
        : out_(out), selection_(selection), printed_(printedBefore) {}

    void write(const ATOM& atom);
    // With `numbered` a ground atom other than an aggregate atom is written as its number.
    void writeGround(uint32_t index, bool numbered);
    void writeStore(const ATOMSTORE& store);
    // Whether an atom has been written, counting `printedBefore`.
    bool printed() const { return printed_; }

  private:
    void separate();
    std::ostream& out_;
    const AtomSelection& selection_;
    bool printed_;
    AtomsShownWithoutObject writtenWithoutObject_;
};
