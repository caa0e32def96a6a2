// The model checker's flat form of a ground program, and the two steps of a check that read it:
// the removal of supported atoms and the translation into check rules.
//
//   CheckRules::build(rules)           the flat form, once per program
//   CheckRules::classify(ids, I, set)  per check: which rules of the list can support at all
//   CheckRules::removeSupported        drops every atom that a rule supports from outside the set
//   CheckRules::translate              the check rule of every rule that stays in the check program
//
// Basic idea:
//  - Each rule is three slices of one atom pool (head, positive body, negative body), and each atom
//    lists the rules with it in the positive body; neither changes between checks.
//  - Under an interpretation a rule is blocked when a negative body atom is true or must-be-true or
//    a positive body atom is false: it supports nothing and never reaches the check program. Of
//    every other rule the check keeps how many positive body atoms are still in the set.
//  - The removal is a worklist: a rule whose count is 0 supports each head atom in the set that has
//    no other true head atom beside it; a removed atom lowers the counts of its rules. Support only
//    grows as the set shrinks, so the result is the one fixpoint that any order of removals
//    reaches: the largest subset of the candidate set that no rule supports.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/ground.h"
#include "model/interpretation.h"

class CheckRules {
  public:
    // The flat form of `rules`; a rule's id is its position there.
    void build(const std::vector<GRULE>& rules);
    bool isBuiltFor(const std::vector<GRULE>& rules) const {
        return source_ == &rules && sourceData_ == rules.data() && ruleCount() == rules.size();
    }
    size_t ruleCount() const { return ownHeadInBody_.size(); }
    // Every rule id in program order.
    std::span<const uint32_t> allRules() const { return allRules_; }

    // Per check, before the two steps below: blocks the rules of `ids` and counts, for every other
    // one, its positive body atoms in the set. Only rules of the last classified list take part in
    // the removal and the translation.
    void classify(std::span<const uint32_t> ids, const INTERPRETATION& I, const std::vector<uint8_t>& set);
    // Removes from the set (and from `count`) every atom that a classified rule supports, to the
    // fixpoint; true when anything was removed.
    bool removeSupported(const INTERPRETATION& I, std::vector<uint8_t>& set, uint32_t& count);
    // Gives `sink`, in the order of the classified list, the check rule of every rule that keeps
    // one: no positive body atom in its own head, not blocked, no true or must-be-true head atom
    // outside the set and some head atom in it. Each check rule is sink.open(noBodyAtom), then
    // sink.bodyAtom(a) for its positive body atoms in the set and sink.headAtom(h) for its true head
    // atoms, each in rule order, then sink.close(). Returns the number of check rules.
    template <class SINK>
    int translate(const INTERPRETATION& I, const std::vector<uint8_t>& set, SINK& sink);

  private:
    std::span<const uint32_t> head(uint32_t r) const { return slice(3 * r); }
    std::span<const uint32_t> positive(uint32_t r) const { return slice(3 * r + 1); }
    std::span<const uint32_t> negative(uint32_t r) const { return slice(3 * r + 2); }
    std::span<const uint32_t> slice(uint32_t s) const {
        return {atoms_.data() + start_[s], atoms_.data() + start_[s + 1]};
    }
    // Removes the head atoms that rule r supports now that its body holds.
    void supportHeads(uint32_t r, const INTERPRETATION& I, std::vector<uint8_t>& set, uint32_t& count);

    const std::vector<GRULE>* source_ = nullptr;
    const GRULE* sourceData_ = nullptr;
    std::vector<uint32_t> atoms_;
    std::vector<uint32_t> start_;  // per rule three slice starts (head, positive, negative), then the end
    std::vector<uint8_t> ownHeadInBody_;
    std::vector<uint32_t> allRules_;
    std::vector<uint32_t> bodyRuleStart_, bodyRules_;  // per atom: the rules with it in the positive body

    // Per check.
    std::span<const uint32_t> classified_;
    std::vector<uint32_t> round_;    // per rule: the classification it belongs to
    std::vector<uint32_t> pending_;  // per rule: positive body atoms in the set, or BLOCKED
    uint32_t currentRound_ = 0;
    std::vector<uint32_t> removed_;  // atoms removed whose rules are still to be lowered
    static constexpr uint32_t BLOCKED = UINT32_MAX;
};

template <class SINK>
int CheckRules::translate(const INTERPRETATION& I, const std::vector<uint8_t>& set, SINK& sink) {
    int translated = 0;
    for (uint32_t r : classified_) {
        const uint32_t pending = pending_[r];
        if (pending == BLOCKED || ownHeadInBody_[r]) continue;
        bool headInSet = false, trueHeadOutside = false;
        for (uint32_t h : head(r)) {
            const bool inSet = set[h] != 0;
            headInSet |= inSet;
            trueHeadOutside |= !inSet && I.isTrueOrMustBeTrue(h);
        }
        if (!headInSet || trueHeadOutside) continue;
        ++translated;
        sink.open(pending == 0);
        if (pending > 0)
            for (uint32_t a : positive(r))
                if (set[a]) sink.bodyAtom(a);
        for (uint32_t h : head(r))
            if (I.isTrueOrMustBeTrue(h)) sink.headAtom(h);
        sink.close();
    }
    return translated;
}
