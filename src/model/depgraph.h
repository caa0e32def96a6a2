// Dependency graphs: over predicates (built from RULEs and CONSTRAINTs) and over ground atoms
// (the GDG, built from GRULEs and GCONSTRAINTs). An edge leads from what a rule body uses to what
// its head defines; the strongly connected components are numbered in evaluation order, so that a
// component comes after the components it depends on.
//
//   DEPGRAPH(rules, constraints, flags)   builds everything: nodes, flat successor lists (with
//                                         negations, one clique entry per head atom of a
//                                         disjunctive rule), the negative records, the
//                                         components with their nodes, rules and constraints
//   componentCount, componentNodes(c), componentOf(node), componentOfAtom(atom)
//   componentRules(c)                     exit rules before recursive ones, split at firstRecursive
//   componentConstraints(c)               copies of the constraints whose latest component is c
//   isCyclic/isStratified/isDisjunctive/isHCF/isStronglyHCF(c)   per component
//   isCyclic(), isHCF(), isStronglyHCF()  whole graph, computed once and cached
//   print(out), printDependencyGraphs     the --depgraph report
//
// Storage is flat: one byte per node index, compressed successor and member lists, no object per
// node, and linear in the size of the rules: the head atoms of a rule depend on each other through
// one clique, never through an edge per pair. The rules are referred to by pointer and must outlive
// the graph; constraints are copied.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <type_traits>
#include <vector>

#include "model/component_order.h"
#include "model/ground.h"
#include "model/rule.h"

// Everything that does not depend on the kind of node: numbering, members, classification.
class DepGraphBase {
  public:
    enum : int { NAMES_ONLY = 0x1, WITH_NEGATIONS = 0x10, ORDERING_PASS = 0x10000 };

    // Node indices run from 0 to nodeCount()-1; an index is a node when some rule mentions it.
    uint32_t nodeCount() const { return (uint32_t)present_.size(); }
    bool isNode(uint32_t index) const { return index < present_.size() && present_[index]; }
    // Calls visit(w) for every successor w of a node, as often as the edge was added, in insertion
    // order; the other head atoms of a disjunctive rule (with negations) in head order.
    template <class VISIT>
    void forEachSuccessor(uint32_t index, VISIT&& visit) const;
    const std::vector<NegativeEdge>& negativeEdges() const { return negativeEdges_; }
    bool withNegations() const { return withNegations_; }

    uint32_t componentCount() const { return componentCount_; }
    // The nodes of component c in ascending index.
    std::span<const uint32_t> componentNodes(uint32_t c) const { return members_.successors(c); }
    // The component of a node index; NO_COMPONENT when it is no node.
    uint32_t componentOf(uint32_t index) const {
        return index < componentOf_.size() ? componentOf_[index] : NO_COMPONENT;
    }

    // Per component. A component is cyclic when it has more than one node or a rule with a body
    // literal over one of its own head atoms (of either sign).
    bool isSelfRecursive(uint32_t c) const { return selfRecursive_[c]; }
    uint32_t componentSize(uint32_t c) const { return members_.start[c + 1] - members_.start[c]; }
    bool isCyclic(uint32_t c) const { return selfRecursive_[c] || componentSize(c) > 1; }
    bool hasNegativeEdge(uint32_t c) const { return negativeInside()[c]; }
    // Component c holds two head atoms of one rule.
    bool hasHeadEdge(uint32_t c) const { return headInside_[c]; }
    bool isStratified(uint32_t c) const { return !hasNegativeEdge(c); }
    bool isDisjunctive(uint32_t c) const { return hasHeadEdge(c); }
    bool isHCF(uint32_t c) const { return !(isCyclic(c) && hasHeadEdge(c)); }
    bool isStronglyHCF(uint32_t c) const {
        return !selfRecursive_[c] && (componentSize(c) <= 1 || !hasHeadEdge(c));
    }
    // Finds the negative records inside each component; the per-component queries above call it
    // on first need.
    void computeNegativeInside() const;

    // Whole graph: some component is cyclic / every component is hcf / strongly hcf.
    bool isCyclic() const;
    bool isHCF() const;
    bool isStronglyHCF() const;

  protected:
    explicit DepGraphBase(int flags)
        : namesOnly_(flags & NAMES_ONLY), withNegations_(flags & WITH_NEGATIONS), flags_(flags) {}

    void registerNode(uint32_t index) {
        if (index >= present_.size()) present_.resize(index + 1, 0);
        present_[index] = 1;
    }
    // Numbers the components of the finished adjacency and lists their members.
    void numberComponents();
    // Per-component bookkeeping for rule distribution.
    void markSelfRecursive(uint32_t c) { selfRecursive_[c] = 1; }
    void markHeadInside(uint32_t c) { headInside_[c] = 1; }

    const std::vector<uint8_t>& negativeInside() const {
        if (!negativeInsideComputed_) computeNegativeInside();
        return negativeInside_;
    }

    bool namesOnly_;
    bool withNegations_;
    int flags_;
    std::vector<uint8_t> present_;
    FlatGraph adjacency_;
    FlatGraph cliques_;  // the head atoms of each disjunctive rule, with negations only
    std::vector<NegativeEdge> negativeEdges_;
    std::vector<uint8_t> ruleSelfRecursive_;
    uint32_t componentCount_ = 0;
    std::vector<uint32_t> componentOf_;
    FlatGraph members_;  // the nodes of each component
    std::vector<uint8_t> selfRecursive_;
    std::vector<uint8_t> headInside_;

  private:
    mutable bool negativeInsideComputed_ = false;
    mutable std::vector<uint8_t> negativeInside_;
    mutable int cyclicCache_ = -1;
    mutable int hcfCache_ = -1;
    mutable int stronglyHcfCache_ = -1;
};

// A clique entry stands for every member but one occurrence of the node itself.
template <class VISIT>
void DepGraphBase::forEachSuccessor(uint32_t index, VISIT&& visit) const {
    for (uint32_t w : adjacency_.successors(index)) {
        if (!(w & CLIQUE_ENTRY)) {
            visit(w);
            continue;
        }
        bool passedItself = false;
        for (uint32_t member : cliques_.successors(w & ~CLIQUE_ENTRY)) {
            if (member == index && !passedItself)
                passedItself = true;
            else
                visit(member);
        }
    }
}

// The rules of one component: rules[0 .. firstRecursive) are exit rules, the rest recursive; each
// part in the order the rules were given.
template <class RULETYPE>
struct COMPONENTRULES {
    std::span<const RULETYPE* const> rules;
    size_t firstRecursive;

    std::span<const RULETYPE* const> exitRules() const { return rules.first(firstRecursive); }
    std::span<const RULETYPE* const> recursiveRules() const { return rules.subspan(firstRecursive); }
};

template <class RULETYPE, class CONSTRAINTTYPE>
class DEPGRAPH : public DepGraphBase {
  public:
    static constexpr bool GROUND = std::is_same_v<RULETYPE, GRULE>;

    DEPGRAPH(const std::vector<RULETYPE>& rules, const std::vector<CONSTRAINTTYPE>& constraints, int flags);
    DEPGRAPH(const DEPGRAPH&) = delete;
    DEPGRAPH& operator=(const DEPGRAPH&) = delete;

    COMPONENTRULES<RULETYPE> componentRules(uint32_t c) const {
        return {{ruleList_.data() + ruleStart_[c], ruleList_.data() + ruleStart_[c + 1]}, exitCount_[c]};
    }
    std::span<const CONSTRAINTTYPE> componentConstraints(uint32_t c) const {
        return {constraintList_.data() + constraintStart_[c],
                constraintList_.data() + constraintStart_[c + 1]};
    }

    // Program graph: the first occurrence of a node (null for an index that is no node), and the
    // component of an atom's predicate (an aggregate atom stands for the first literal of its
    // conjunction), NO_COMPONENT when that is no node.
    const ATOM* firstOccurrence(uint32_t index) const requires(!GROUND) {
        return index < occurrences_.size() ? occurrences_[index] : nullptr;
    }
    uint32_t componentOfAtom(const ATOM& atom) const requires(!std::is_same_v<RULETYPE, GRULE>);

    // The --depgraph layout: header, whole-graph tests (graphs without negations), node list,
    // edge-count matrix, then per component its classification, nodes, rules and constraints.
    void print(std::ostream& out) const;

  private:
    template <class EDGE>
    void walkRuleEdges(const std::vector<RULETYPE>& rules, bool record, EDGE&& edge);
    void collectNodes(const std::vector<RULETYPE>& rules);
    void addRuleEdges(const std::vector<RULETYPE>& rules);
    void distributeRules(const std::vector<RULETYPE>& rules);
    void distributeConstraints(const std::vector<CONSTRAINTTYPE>& constraints);
    std::ostream& printNode(std::ostream& out, uint32_t index, bool asName) const;

    std::vector<const ATOM*> occurrences_;  // program graph only
    std::vector<const RULETYPE*> ruleList_;
    std::vector<uint32_t> ruleStart_{0};
    std::vector<uint32_t> exitCount_;
    std::vector<CONSTRAINTTYPE> constraintList_;
    std::vector<uint32_t> constraintStart_{0};
};

using ProgramGraph = DEPGRAPH<RULE, CONSTRAINT>;
using GDG = DEPGRAPH<GRULE, GCONSTRAINT>;

extern template class DEPGRAPH<RULE, CONSTRAINT>;
extern template class DEPGRAPH<GRULE, GCONSTRAINT>;

// --depgraph: builds the program graph with and without negations (the latter with the ordering
// pass) and the ground graph with and without, and prints the four on standard output.
void printDependencyGraphs(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                           const std::vector<GRULE>& groundRules,
                           const std::vector<GCONSTRAINT>& groundConstraints);
