// Strongly connected components of a dependency graph, numbered in evaluation order.
//
//   FlatGraph            successor lists in compressed form (one offset array, one target array)
//   CLIQUE_ENTRY         a successor entry that stands for edges to every other member of a clique
//   bucketItems          builds such lists by counting sort
//   NegativeEdge         a negative-body dependency, kept beside the successor lists
//   searchComponents     iterative Tarjan search: components in completion order, plus the
//                        inter-component edges it met
//   evaluationOrder      the full numbering used by the dependency graph: search, grouping by weak
//                        connectivity, and the optional pass that moves negatively used components
//                        before their users
//
// Everything here works on dense node indices and flat arrays; it knows nothing of rules or atoms.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

inline constexpr uint32_t NO_COMPONENT = UINT32_MAX;

// Lists 0 .. size()-1 in compressed form, used for successor lists and member lists: list v is
// targets[start[v] .. start[v+1]), in insertion order, repeats allowed.
struct FlatGraph {
    std::vector<uint32_t> start{0};
    std::vector<uint32_t> targets;

    uint32_t size() const { return (uint32_t)start.size() - 1; }
    std::span<const uint32_t> successors(uint32_t v) const {
        return {targets.data() + start[v], targets.data() + start[v + 1]};
    }
};

// A successor entry with this bit set stands for clique (entry & ~CLIQUE_ENTRY) of the cliques
// passed beside the lists: an edge to every member of the clique other than the list's own node, in
// member order. A clique with k members costs k entries instead of k*(k-1). Node indices stay below
// this bit.
inline constexpr uint32_t CLIQUE_ENTRY = 1u << 31;

// Lists 0 .. listCount-1 from items 0 .. itemCount-1 by counting sort: item i goes to list key(i)
// as value(i), or nowhere when key(i) is NO_COMPONENT; each list keeps the items' order.
template <class KEY, class VALUE>
FlatGraph bucketItems(uint32_t listCount, size_t itemCount, KEY key, VALUE value);

// Successor lists over nodeCount nodes from (from, to) pairs, each list in the pairs' order.
FlatGraph flatGraphFromPairs(uint32_t nodeCount, std::span<const std::pair<uint32_t, uint32_t>> pairs);

// A negative body literal over `from` in a rule with head atom `to`.
struct NegativeEdge {
    uint32_t from;
    uint32_t to;
};

struct ComponentNumbering {
    std::vector<uint32_t> componentOf;  // per node; NO_COMPONENT for nodes that are not present
    uint32_t count = 0;
};

struct ComponentSearch : ComponentNumbering {
    // Edges (v, w) found to leave v's component: tree edges into a component root, and edges to
    // an already completed component visited before v's current low point.
    std::vector<std::pair<uint32_t, uint32_t>> recorded;
};

// Tarjan's search, started at every unvisited node in ascending order; present nodes are numbered
// in the order their components complete. `present` may be empty, meaning every node is present.
// `cliques` holds the members of the cliques that CLIQUE_ENTRY successors name; a clique entry
// appears only in the lists of the clique's members.
ComponentSearch searchComponents(const FlatGraph& graph, const FlatGraph& cliques,
                                 std::span<const uint8_t> present);

// Component numbers in evaluation order (per node, NO_COMPONENT for absent nodes) and their count.
// `orderingPass` moves, where no cycle forbids it, the component of a negatively used node before
// the component of the rule head that uses it.
ComponentNumbering evaluationOrder(const FlatGraph& graph, const FlatGraph& cliques,
                                   std::span<const uint8_t> present, std::span<const NegativeEdge> edges,
                                   bool orderingPass);

template <class KEY, class VALUE>
FlatGraph bucketItems(uint32_t listCount, size_t itemCount, KEY key, VALUE value) {
    FlatGraph lists;
    lists.start.assign(listCount + 1, 0);
    for (size_t i = 0; i < itemCount; i++)
        if (key(i) != NO_COMPONENT) lists.start[key(i) + 1]++;
    for (uint32_t l = 0; l < listCount; l++) lists.start[l + 1] += lists.start[l];
    lists.targets.resize(lists.start.back());
    std::vector<uint32_t> fill(lists.start.begin(), lists.start.end() - 1);
    for (size_t i = 0; i < itemCount; i++)
        if (key(i) != NO_COMPONENT) lists.targets[fill[key(i)]++] = value(i);
    return lists;
}
