// How the two kinds of dependency graph see a rule: its head atoms, its body literals and the node
// index of each. Program graph: a node is a predicate, and an aggregate literal stands for the first
// literal of its aggregate's conjunction. Ground graph: a node is a ground atom index.
// Used only by the dependency graph's own sources.
#pragma once

#include <span>

#include "model/aggregate.h"
#include "model/ground.h"
#include "model/rule.h"

template <class RULETYPE>
struct DepGraphNodes;

template <>
struct DepGraphNodes<RULE> {
    using HeadAtom = ATOM;
    using BodyLiteral = LITERAL;

    static std::span<const ATOM> head(const RULE& r) { return r.head; }
    static std::span<const LITERAL> body(const RULE& r) {
        return r.body ? std::span<const LITERAL>(r.body->literals()) : std::span<const LITERAL>();
    }
    static std::span<const LITERAL> body(const CONSTRAINT& c) { return c.body.literals(); }
    static size_t firstNegative(const RULE& r) { return r.body ? r.body->firstNegative() : 0; }

    static bool isAggregate(const ATOM& a) { return PREDICATES::kind(a.predicate) == KIND_AGGREGATE; }
    // The atom that stands for `a` in the graph: itself, or for an aggregate atom the first literal
    // of its conjunction.
    static const ATOM& representative(const ATOM& a) {
        if (!isAggregate(a) || !a.aggregate) return a;
        const CONJUNCTION& conjunction = a.aggregate->func().conjunction;
        return conjunction.empty() ? a : conjunction[0].atom;
    }
    static uint32_t node(const ATOM& a) { return representative(a).predicate; }
    static uint32_t node(const LITERAL& l) { return node(l.atom); }
    static const ATOM& atom(const ATOM& a) { return a; }
    static const ATOM& atom(const LITERAL& l) { return l.atom; }
    static bool isAggregate(const LITERAL& l) { return isAggregate(l.atom); }
};

template <>
struct DepGraphNodes<GRULE> {
    using HeadAtom = uint32_t;
    using BodyLiteral = GLITERAL;

    static std::span<const uint32_t> head(const GRULE& r) { return r.head; }
    static std::span<const GLITERAL> body(const GRULE& r) { return r.body.literals(); }
    static std::span<const GLITERAL> body(const GCONSTRAINT& c) { return c.body.literals(); }
    static size_t firstNegative(const GRULE& r) { return r.body.firstNegative(); }

    static uint32_t node(uint32_t atom) { return atom; }
    static uint32_t node(const GLITERAL& l) { return l.atom; }
    static bool isAggregate(uint32_t atom) {
        return PREDICATES::kind(groundAtoms.predicate(atom)) == KIND_AGGREGATE;
    }
    static bool isAggregate(const GLITERAL& l) { return isAggregate(l.atom); }
};
