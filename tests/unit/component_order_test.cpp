// Component search and evaluation order on bare graphs of node indices.
#include "model/component_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The search exactly as the recursive formulation states it, as a reference for small graphs.
ComponentSearch recursiveSearch(const FlatGraph& g, std::span<const uint8_t> present) {
    const uint32_t m = g.size();
    ComponentSearch r;
    r.componentOf.assign(m, NO_COMPONENT);
    std::vector<uint32_t> visit(m, 0), low(m, 0), stack;
    std::vector<uint8_t> onStack(m, 0);
    uint32_t counter = 0, c = 0, s = 0;
    std::function<bool(uint32_t)> visitNode = [&](uint32_t v) {
        visit[v] = low[v] = ++counter;
        stack.push_back(v);
        onStack[v] = 1;
        for (uint32_t w : g.successors(v)) {
            if (visit[w] == 0) {
                if (visitNode(w)) r.recorded.emplace_back(v, w);
                low[v] = std::min(low[v], low[w]);
            } else if (visit[w] < visit[v]) {
                if (onStack[w])
                    low[v] = std::min(low[v], visit[w]);
                else if (visit[w] < low[v])
                    r.recorded.emplace_back(v, w);
            }
        }
        if (low[v] != visit[v]) return false;
        c++;
        uint32_t x;
        do {
            x = stack.back();
            stack.pop_back();
            onStack[x] = 0;
            if (!present.empty() && !present[x]) {
                s++;
            } else {
                r.componentOf[x] = c - 1 - s;
                r.count = std::max(r.count, c - s);
            }
        } while (x != v);
        return true;
    };
    for (uint32_t v = 0; v < m; v++)
        if (!visit[v]) visitNode(v);
    return r;
}

using Cliques = std::vector<std::vector<uint32_t>>;

FlatGraph cliqueLists(const Cliques& cliques) {
    FlatGraph lists;
    for (const std::vector<uint32_t>& clique : cliques) {
        lists.targets.insert(lists.targets.end(), clique.begin(), clique.end());
        lists.start.push_back((uint32_t)lists.targets.size());
    }
    return lists;
}

std::vector<uint32_t> order(uint32_t n, const Pairs& adjacency, const Cliques& cliques = {},
                            const std::vector<NegativeEdge>& edges = {}, bool pass = false,
                            const std::vector<uint8_t>& present = {}) {
    return evaluationOrder(flatGraphFromPairs(n, adjacency), cliqueLists(cliques), present, edges, pass)
        .componentOf;
}

constexpr uint32_t C0 = CLIQUE_ENTRY, C1 = CLIQUE_ENTRY | 1;

constexpr uint32_t NONE = NO_COMPONENT;

TEST(FlatGraph, ListsKeepInsertionOrderAndRepeats) {
    FlatGraph g = flatGraphFromPairs(4, Pairs{{2, 1}, {0, 3}, {2, 0}, {2, 1}});
    EXPECT_EQ(g.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(g.successors(2).begin(), g.successors(2).end()),
              (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_TRUE(g.successors(1).empty());
    EXPECT_TRUE(g.successors(3).empty());
}

struct OrderCase {
    const char* name;
    uint32_t nodes;
    Pairs adjacency;
    Cliques cliques;
    std::vector<NegativeEdge> edges;
    bool pass;
    std::vector<uint8_t> present;
    std::vector<uint32_t> expected;
};

// Node names in comments; an edge u -> v means v depends on u (u is used by a rule defining v).
TEST(EvaluationOrder, Table) {
    const std::vector<OrderCase> cases = {
        {"empty", 0, {}, {}, {}, false, {}, {}},
        // a :- b. b :- c.  with a=0 b=1 c=2
        {"chain", 3, {{1, 0}, {2, 1}}, {}, {}, false, {}, {2, 1, 0}},
        // p :- q. q :- p.
        {"mutual recursion", 2, {{1, 0}, {0, 1}}, {}, {}, false, {}, {0, 0}},
        // a :- b. c :- d.  a=0 b=1 c=2 d=3: order d, c, b, a
        {"two groups", 4, {{1, 0}, {3, 2}}, {}, {}, false, {}, {3, 2, 1, 0}},
        // q :- r. p :- not q.  q=0 r=1 p=2, no pass: p, r, q
        {"negative without pass", 3, {{1, 0}}, {}, {{0, 2}}, false, {}, {2, 1, 0}},
        // the same with the ordering pass: r, q, p
        {"negative with pass", 3, {{1, 0}}, {}, {{0, 2}}, true, {}, {1, 0, 2}},
        // a :- not b. b :- not a.  a=0 b=1: {b,a,0} first, the opposite one ignored; b before a
        {"opposite negatives a first", 2, {}, {}, {{1, 0}, {0, 1}}, true, {}, {1, 0}},
        // the same rules with b numbered first (b=0, a=1): still b before a
        {"opposite negatives b first", 2, {}, {}, {{0, 1}, {1, 0}}, true, {}, {0, 1}},
        // p :- not q. q :- r. r :- p.  p=0 q=1 r=2: p -> r -> q closes a cycle with the negative
        // edge q -> p, so the pass keeps the order p, r, q
        {"negative closed by a cycle", 3, {{2, 1}, {0, 2}}, {}, {{1, 0}}, true, {}, {0, 2, 1}},
        // indices 0 and 2 are no nodes: a=1 :- b=3
        {"absent indices", 4, {{3, 1}}, {}, {}, false, {0, 1, 0, 1}, {NONE, 1, NONE, 0}},
        // a v b :- c.  a=0 b=1 c=2: the clique makes a and b one component, after c
        {"clique", 3, {{0, C0}, {1, C0}, {2, 0}, {2, 1}}, {{0, 1}}, {}, false, {}, {1, 1, 0}},
        // a v b. b v c.  two cliques sharing b join all three
        {"chained cliques",
         3,
         {{0, C0}, {1, C0}, {1, C1}, {2, C1}},
         {{0, 1}, {1, 2}},
         {},
         false,
         {},
         {0, 0, 0}},
        // a v b :- not c.  with the pass: c before the clique
        {"clique with negative",
         3,
         {{0, C0}, {1, C0}, {2, 0}, {2, 1}},
         {{0, 1}},
         {{2, 0}, {2, 1}},
         true,
         {},
         {1, 1, 0}},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(order(c.nodes, c.adjacency, c.cliques, c.edges, c.pass, c.present), c.expected) << c.name;
    }
}

TEST(ComponentSearch, MatchesRecursiveFormulationOnRandomGraphs) {
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300; round++) {
        const uint32_t n = 1 + next() % 12;
        const uint32_t m = next() % (3 * n);
        Pairs pairs;
        for (uint32_t i = 0; i < m; i++) pairs.emplace_back(next() % n, next() % n);
        // Nodes without edges are sometimes absent, as indices that are no node are.
        std::vector<uint8_t> present(n);
        for (uint32_t v = 0; v < n; v++) present[v] = next() % 5 != 0;
        for (auto [from, to] : pairs) present[from] = present[to] = 1;
        const FlatGraph g = flatGraphFromPairs(n, pairs);
        const ComponentSearch a = searchComponents(g, FlatGraph(), present), b = recursiveSearch(g, present);
        ASSERT_EQ(a.componentOf, b.componentOf) << "round " << round;
        ASSERT_EQ(a.count, b.count);
        ASSERT_EQ(a.recorded, b.recorded);
    }
}

// Random graphs built as a dependency graph builds them: a sequence of single edges and cliques
// (members may repeat). The search over clique entries must match, in components, completion
// order and recorded edges, the recursive search over the same graph with each clique written out
// as all its pairs in both directions, in the order the pairs were once added: for members a < b,
// the edge from b to a, then from a to b. The evaluation order, with and without the ordering pass
// over random negative edges, must match as well.
TEST(ComponentSearch, CliqueEntriesMatchTheirPairs) {
    uint32_t seed = 4242;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int cliquesMet = 0;
    for (int round = 0; round < 2000; round++) {
        const uint32_t n = 1 + next() % 10;
        Pairs compact, pairs;
        Cliques cliques;
        std::vector<NegativeEdge> negatives;
        const uint32_t steps = next() % (2 * n + 2);
        for (uint32_t step = 0; step < steps; step++) {
            if (next() % 3 == 0) {
                std::vector<uint32_t> clique(2 + next() % 4);
                for (uint32_t& member : clique) member = next() % n;
                for (uint32_t member : clique)
                    compact.emplace_back(member, CLIQUE_ENTRY | (uint32_t)cliques.size());
                for (size_t a = 0; a < clique.size(); a++)
                    for (size_t b = a + 1; b < clique.size(); b++) {
                        pairs.emplace_back(clique[b], clique[a]);
                        pairs.emplace_back(clique[a], clique[b]);
                    }
                cliques.push_back(std::move(clique));
            } else {
                const uint32_t from = next() % n, to = next() % n;
                compact.emplace_back(from, to);
                pairs.emplace_back(from, to);
                if (next() % 3 == 0) negatives.push_back({from, to});
            }
        }
        cliquesMet += !cliques.empty();
        std::vector<uint8_t> present(n);
        for (uint32_t v = 0; v < n; v++) present[v] = next() % 5 != 0;
        for (auto [from, to] : pairs) present[from] = present[to] = 1;
        const FlatGraph g = flatGraphFromPairs(n, compact), expanded = flatGraphFromPairs(n, pairs);
        const FlatGraph lists = cliqueLists(cliques);
        const ComponentSearch a = searchComponents(g, lists, present), b = recursiveSearch(expanded, present);
        ASSERT_EQ(a.componentOf, b.componentOf) << "round " << round;
        ASSERT_EQ(a.count, b.count) << "round " << round;
        ASSERT_EQ(a.recorded, b.recorded) << "round " << round;
        for (bool pass : {false, true}) {
            ASSERT_EQ(evaluationOrder(g, lists, present, negatives, pass).componentOf,
                      evaluationOrder(expanded, FlatGraph(), present, negatives, pass).componentOf)
                << "round " << round << " pass " << pass;
        }
    }
    EXPECT_GT(cliquesMet, 1000);
}

// A path of a million nodes, built in both directions: one long component search path of
// singleton components, and one single component of all nodes. The recursive formulation
// would need a million nested calls here.
TEST(ComponentSearch, MillionNodeChain) {
    const uint32_t n = 1000000;
    Pairs forward, cycle;
    for (uint32_t v = 0; v + 1 < n; v++) forward.emplace_back(v, v + 1);
    cycle = forward;
    cycle.emplace_back(n - 1, 0);

    const auto started = std::chrono::steady_clock::now();
    const ComponentNumbering chain =
        evaluationOrder(flatGraphFromPairs(n, forward), FlatGraph(), {}, {}, false);
    const ComponentNumbering ring = evaluationOrder(flatGraphFromPairs(n, cycle), FlatGraph(), {}, {}, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RecordProperty("seconds", std::to_string(seconds));

    ASSERT_EQ(chain.count, n);
    // Node v depends on v-1, so it comes right after it.
    for (uint32_t v = 0; v < n; v++) ASSERT_EQ(chain.componentOf[v], v);
    ASSERT_EQ(ring.count, 1u);
    for (uint32_t v = 0; v < n; v++) ASSERT_EQ(ring.componentOf[v], 0u);
}

}  // namespace
