#include "frontends/planning/plan_cache.h"

#include <algorithm>

// Both keys are ascending. Before the first position where they differ they hold the same
// atoms; there the smaller number is an atom that only its own key holds, which makes that key
// the greater. When one key is a prefix of the other, the longer one holds an atom more.
bool PlanKeyLess::operator()(const PLANKEY& a, const PLANKEY& b) const {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return a.size() < b.size();
}

const bool* PLANCACHE::find(const PLANKEY& key) const {
    const auto it = verdicts_.find(key);
    return it == verdicts_.end() ? nullptr : &it->second;
}

void PLANCACHE::insert(PLANKEY key, bool verdict, unsigned capacity) {
    const auto [it, added] = verdicts_.emplace(std::move(key), verdict);
    if (!added) return;
    newestFirst_.push_front(it);
    if (newestFirst_.size() <= capacity) return;
    for (unsigned n = capacity / 10 + 1; n > 0 && !newestFirst_.empty(); --n) {
        verdicts_.erase(newestFirst_.back());
        newestFirst_.pop_back();
    }
}
