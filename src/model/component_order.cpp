#include "model/component_order.h"

#include <numeric>
#include <unordered_set>

FlatGraph flatGraphFromPairs(uint32_t nodeCount, std::span<const std::pair<uint32_t, uint32_t>> pairs) {
    return bucketItems(
        nodeCount, pairs.size(), [&](size_t i) { return pairs[i].first; },
        [&](size_t i) { return pairs[i].second; });
}

// Tarjan's algorithm with an explicit frame stack in place of recursion, so that a path of
// millions of nodes needs no call stack. A frame is a node and the position of its next successor;
// the frames are exactly the activations the recursive formulation would have, and successors are
// taken in list order, so nodes are visited, and components completed, in the same order.
//
// Invariants: visit[v] == 0 until v is entered; low[v] is the smallest visit number reachable from
// v's subtree through one edge into a node still on the component stack; a node whose low equals its
// visit number when it is finished is the root of a component, which is everything above it on the
// component stack.
//
// A clique entry in v's list does what its expanded edges would do, in constant amortised time.
// The members of a clique reach each other, so while v (a member) is active all visited members
// are on the component stack: the expanded edges record nothing, they only enter the unvisited
// members in member order and lower low[v] by the visit numbers of the visited ones. No other
// successor of v is looked at in between, and the members entered meanwhile never read low[v], so
// the lowering can wait until the clique is used up, and then it is by the smallest visit number
// of any member (an entered member has low at most its visit number and already passed it up).
// One cursor per clique marks the prefix of visited members; the members any frame has passed are
// visited too, so the first unvisited member from the cursor on is the one the expanded list would
// enter next.
ComponentSearch searchComponents(const FlatGraph& graph, const FlatGraph& cliques,
                                 std::span<const uint8_t> present) {
    const uint32_t m = graph.size();
    ComponentSearch result;
    result.componentOf.assign(m, NO_COMPONENT);
    std::vector<uint32_t> visit(m, 0), low(m, 0);
    std::vector<uint8_t> onStack(m, 0);
    std::vector<uint32_t> stack;
    struct DfsFrame {
        uint32_t node;
        uint32_t next;  // index into graph.targets
    };
    std::vector<DfsFrame> frames;
    std::vector<uint32_t> cliqueCursor(cliques.size(), 0), cliqueLow(cliques.size(), UINT32_MAX);
    uint32_t counter = 0, roots = 0, skipped = 0;

    auto enter = [&](uint32_t v) {
        visit[v] = low[v] = ++counter;
        stack.push_back(v);
        onStack[v] = 1;
        frames.push_back({v, graph.start[v]});
    };
    // Completes v; true when v was the root of a component.
    auto finish = [&](uint32_t v) {
        if (low[v] != visit[v]) return false;
        roots++;
        uint32_t x;
        do {
            x = stack.back();
            stack.pop_back();
            onStack[x] = 0;
            if (!present.empty() && !present[x]) {
                skipped++;
            } else {
                result.componentOf[x] = roots - 1 - skipped;
                if (roots - skipped > result.count) result.count = roots - skipped;
            }
        } while (x != v);
        return true;
    };
    // The clique entry at the top frame's position: enters the next unvisited member and stays on
    // the entry, or, with every member visited, lowers low[v] and moves past it.
    auto stepClique = [&](uint32_t v, uint32_t k) {
        const std::span<const uint32_t> members = cliques.successors(k);
        uint32_t& at = cliqueCursor[k];
        while (at < members.size() && visit[members[at]] != 0) {
            if (visit[members[at]] < cliqueLow[k]) cliqueLow[k] = visit[members[at]];
            at++;
        }
        if (at < members.size()) {
            enter(members[at]);
            return;
        }
        frames.back().next++;
        if (cliqueLow[k] < low[v]) low[v] = cliqueLow[k];
    };

    for (uint32_t root = 0; root < m; root++) {
        if (visit[root] != 0) continue;
        enter(root);
        while (!frames.empty()) {
            const uint32_t v = frames.back().node;
            if (frames.back().next < graph.start[v + 1]) {
                const uint32_t w = graph.targets[frames.back().next];
                if (w & CLIQUE_ENTRY) {
                    stepClique(v, w & ~CLIQUE_ENTRY);
                    continue;
                }
                frames.back().next++;
                if (visit[w] == 0) {
                    enter(w);
                } else if (visit[w] < visit[v]) {
                    if (onStack[w]) {
                        if (visit[w] < low[v]) low[v] = visit[w];
                    } else if (visit[w] < low[v]) {
                        result.recorded.emplace_back(v, w);
                    }
                }
                continue;
            }
            const bool wasRoot = finish(v);
            frames.pop_back();
            if (frames.empty()) break;
            const uint32_t parent = frames.back().node;
            if (wasRoot) result.recorded.emplace_back(parent, v);
            if (low[v] < low[parent]) low[parent] = low[v];
        }
    }
    return result;
}

namespace {

// New component numbers from a grouping: the groups take consecutive positions in ascending group
// number, members of a group in ascending (or descending) current number; position h becomes
// number n-1-h.
std::vector<uint32_t> numbersFromGroups(const std::vector<uint32_t>& groupOf, uint32_t groupCount,
                                        bool descendingWithinGroup) {
    const uint32_t n = (uint32_t)groupOf.size();
    auto component = [&](size_t i) { return (uint32_t)(descendingWithinGroup ? n - 1 - i : i); };
    const FlatGraph layout = bucketItems(
        groupCount, n, [&](size_t i) { return groupOf[component(i)]; }, component);
    std::vector<uint32_t> number(n);
    for (uint32_t position = 0; position < n; position++) number[layout.targets[position]] = n - 1 - position;
    return number;
}

void renumber(std::vector<uint32_t>& componentOf, const std::vector<uint32_t>& number) {
    for (uint32_t& c : componentOf)
        if (c != NO_COMPONENT) c = number[c];
}

// Groups of weakly connected components, numbered by their smallest member. Union-find over the
// recorded inter-component edges: they connect every pair of components that any edge connects.
std::vector<uint32_t> weakGroups(const ComponentSearch& search, uint32_t& groupCount) {
    std::vector<uint32_t> parent(search.count);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](uint32_t c) {
        while (parent[c] != c) c = parent[c] = parent[parent[c]];
        return c;
    };
    for (auto [v, w] : search.recorded) {
        const uint32_t a = find(search.componentOf[v]), b = find(search.componentOf[w]);
        if (a != b) parent[a < b ? b : a] = a < b ? a : b;
    }
    std::vector<uint32_t> groupOfRoot(search.count, NO_COMPONENT), groupOf(search.count);
    groupCount = 0;
    for (uint32_t c = 0; c < search.count; c++) {
        uint32_t& g = groupOfRoot[find(c)];
        if (g == NO_COMPONENT) g = groupCount++;
        groupOf[c] = g;
    }
    return groupOf;
}

// The ordering pass. A component graph gets an edge A -> B for the first negative dependency between
// two distinct components A and B (a later one in either direction is ignored), and, if there was
// any, the recorded edges as well. Its components are groups of components completed in
// dependency order; they take positions in completion order, members in descending number.
void orderByNegativeEdges(ComponentSearch& search, std::span<const NegativeEdge> edges) {
    const std::vector<uint32_t>& componentOf = search.componentOf;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::unordered_set<uint64_t> negativePairs;
    auto key = [](uint64_t a, uint64_t b) { return a << 32 | b; };
    for (const NegativeEdge& e : edges) {
        const uint32_t a = componentOf[e.from], b = componentOf[e.to];
        if (a == b || negativePairs.count(key(a, b)) || negativePairs.count(key(b, a))) continue;
        negativePairs.insert(key(a, b));
        pairs.emplace_back(a, b);
    }
    if (pairs.empty()) return;
    for (auto [v, w] : search.recorded) pairs.emplace_back(componentOf[v], componentOf[w]);
    const ComponentSearch groups = searchComponents(flatGraphFromPairs(search.count, pairs), FlatGraph(), {});
    renumber(search.componentOf, numbersFromGroups(groups.componentOf, groups.count, true));
}

}  // namespace

// The first-pass numbering completes a component after everything reachable from it, so reversing
// it inside each weakly connected group puts every component after the ones it depends on; groups
// are laid out by their smallest first-pass number, so the group of first-pass component 0 comes
// last.
ComponentNumbering evaluationOrder(const FlatGraph& graph, const FlatGraph& cliques,
                                   std::span<const uint8_t> present, std::span<const NegativeEdge> edges,
                                   bool orderingPass) {
    ComponentSearch search = searchComponents(graph, cliques, present);
    if (search.count > 0) {
        uint32_t groupCount;
        const std::vector<uint32_t> groupOf = weakGroups(search, groupCount);
        renumber(search.componentOf, numbersFromGroups(groupOf, groupCount, false));
        if (orderingPass) orderByNegativeEdges(search, edges);
    }
    return {std::move(search.componentOf), search.count};
}
