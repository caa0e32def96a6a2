// The flat form of a ground program for the model check; the removal and the translation.
#include "checker/checkrules.h"

// Flattens a ground program into index arrays once, then answers each check by counting over them.
// A build must precede classification, and classification must precede removal, which uses up the
// pending counts left there. Removal lowers those counts as it clears atoms, so a translation that
// follows reads counts matching the smaller set. The caller's set and count change together.
void CheckRules::build(const std::vector<GRULE>& rules) {
    source_ = &rules;
    sourceData_ = rules.data();
    atoms_.clear();
    start_.clear();
    ownHeadInBody_.assign(rules.size(), 0);
    allRules_.resize(rules.size());
    uint32_t atomCount = 0;
    for (uint32_t r = 0; r < rules.size(); ++r) {
        const GRULE& rule = rules[r];
        allRules_[r] = r;
        start_.push_back((uint32_t)atoms_.size());
        for (uint32_t h : rule.head) atoms_.push_back(h), atomCount = std::max(atomCount, h + 1);
        start_.push_back((uint32_t)atoms_.size());
        for (const GLITERAL& l : rule.body.positive()) {
            atoms_.push_back(l.atom), atomCount = std::max(atomCount, l.atom + 1);
            for (uint32_t h : rule.head) ownHeadInBody_[r] |= h == l.atom;
        }
        start_.push_back((uint32_t)atoms_.size());
        // Negative atoms leave atomCount alone, since the index below is looked up only by
        // positive body atoms and removed heads.
        for (const GLITERAL& l : rule.body.negative()) atoms_.push_back(l.atom);
    }
    start_.push_back((uint32_t)atoms_.size());

    bodyRuleStart_.assign(atomCount + 1, 0);
    for (uint32_t r = 0; r < rules.size(); ++r)
        for (uint32_t a : positive(r)) ++bodyRuleStart_[a + 1];
    // Turns counts into slice starts: two rules for atom 0 and one for atom 1 give 0,2,1, which
    // becomes 0,2,3.
    for (uint32_t a = 0; a < atomCount; ++a) bodyRuleStart_[a + 1] += bodyRuleStart_[a];
    bodyRules_.resize(bodyRuleStart_[atomCount]);
    std::vector<uint32_t> fill(bodyRuleStart_.begin(), bodyRuleStart_.end() - 1);
    for (uint32_t r = 0; r < rules.size(); ++r)
        for (uint32_t a : positive(r)) bodyRules_[fill[a]++] = r;

    round_.assign(rules.size(), 0);
    pending_.assign(rules.size(), BLOCKED);
    currentRound_ = 0;
    classified_ = {};
}

void CheckRules::classify(std::span<const uint32_t> ids, const INTERPRETATION& I,
                          const std::vector<uint8_t>& set) {
    // Keeps a view, so the caller's ids must stay alive and unchanged through removal and
    // translation.
    classified_ = ids;
    ++currentRound_;
    for (uint32_t r : ids) {
        round_[r] = currentRound_;
        uint32_t pending = 0;
        bool blocked = false;
        for (uint32_t a : negative(r)) blocked |= I.isTrueOrMustBeTrue(a);
        for (uint32_t a : positive(r)) {
            blocked |= I.value[a] == VALUE_FALSE;
            pending += set[a] != 0;
        }
        pending_[r] = blocked ? BLOCKED : pending;
    }
}

void CheckRules::supportHeads(uint32_t r, const INTERPRETATION& I, std::vector<uint8_t>& set,
                              uint32_t& count) {
    const std::span<const uint32_t> heads = head(r);
    uint32_t trueHeads = 0;
    for (uint32_t h : heads) trueHeads += I.isTrueOrMustBeTrue(h);
    for (uint32_t h : heads) {
        // With two true heads neither is supported (2 > 1); a sole true head is (1 > 1 fails).
        if (!set[h] || trueHeads > (uint32_t)I.isTrueOrMustBeTrue(h)) continue;
        set[h] = 0;
        --count;
        removed_.push_back(h);
    }
}

bool CheckRules::removeSupported(const INTERPRETATION& I, std::vector<uint8_t>& set, uint32_t& count) {
    const uint32_t before = count;
    removed_.clear();
    // Counts drop only in the loop below, so no rule fires twice.
    for (uint32_t r : classified_)
        if (pending_[r] == 0) supportHeads(r, I, set, count);
    while (!removed_.empty()) {
        const uint32_t a = removed_.back();
        removed_.pop_back();
        for (uint32_t i = bodyRuleStart_[a]; i < bodyRuleStart_[a + 1]; ++i) {
            const uint32_t r = bodyRules_[i];
            if (round_[r] != currentRound_ || pending_[r] == BLOCKED) continue;
            // An atom repeated in a body was counted and indexed once per occurrence, so the count
            // still ends at 0.
            if (--pending_[r] == 0) supportHeads(r, I, set, count);
        }
    }
    return count != before;
}
