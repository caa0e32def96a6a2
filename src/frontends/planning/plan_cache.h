// Plans as values and the cache of their security verdicts.
//
//   PLANKEY      the ascending numbers of the ground action atoms true in an answer set: two
//                answer sets with the same actions give equal keys, whatever their fluents.
//   PlanKeyLess  the order of the byte arrays over all ground atoms (1 for an atom of the plan):
//                at the first atom where two plans differ, the plan that holds it is the greater.
//   PLANCACHE    verdicts by key with the keys in order of insertion; past its capacity it drops
//                the oldest capacity / 10 + 1 keys at once.
//
// A key costs one word per action of the plan rather than one byte per ground atom, so the
// cache's memory follows the plans, not the size of the ground program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

using PLANKEY = std::vector<uint32_t>;

struct PlanKeyLess {
    bool operator()(const PLANKEY& a, const PLANKEY& b) const;
};

class PLANCACHE {
  public:
    // The stored verdict of a key, or none.
    const bool* find(const PLANKEY& key) const;
    // Stores the verdict of a key not yet present as the newest entry; when more than
    // `capacity` keys are then held, the oldest capacity / 10 + 1 go.
    void insert(PLANKEY key, bool verdict, unsigned capacity);
    size_t size() const { return verdicts_.size(); }

  private:
    using Map = std::map<PLANKEY, bool, PlanKeyLess>;
    Map verdicts_;
    std::deque<Map::iterator> newestFirst_;  // map iterators stay valid until their entry goes
};
