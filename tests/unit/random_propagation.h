// A random propositional ground program with a generator over it, and random
// choices propagated and undone on it: shared by the undo test and the
// propagation benchmark (bench/propagation_bench.cpp).
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generator/modelgenerator.h"
#include "model/names.h"

struct RandomPropagation {
    std::vector<uint32_t> atom;
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weak;
    std::unique_ptr<MODELGENERATOR> generator;
    std::mt19937 rng;
    unsigned choices = 0, conflicts = 0;

    // Rules with one head atom (a tenth with two) and up to three body
    // literals, a third of them negative, over `atoms` atoms of one predicate.
    RandomPropagation(const std::string& predicateName, uint32_t atoms, uint32_t ruleCount, unsigned seed)
        : atom(atoms), rng(seed) {
        const uint32_t predicate = PREDICATES::add(predicateName, 1, KIND_IDB).first;
        for (uint32_t i = 0; i < atoms; ++i) {
            TERM argument = TERM::integer((int32_t)i);
            atom[i] = groundAtoms.intern(predicate, &argument, 1);
        }
        rules.reserve(ruleCount);
        for (uint32_t i = 0; i < ruleCount; ++i) {
            std::vector<uint32_t> head{any()};
            if (rng() % 10 == 0) {
                uint32_t other = any();
                if (other != head[0]) head.push_back(other);
            }
            GCONJUNCTION body;
            for (unsigned n = rng() % 4; n > 0; --n) {
                GLITERAL literal{any(), rng() % 3 == 0};
                body.add(literal);
            }
            GRULE rule(std::move(head), body);
            rule.outsideNonHCF = 1;
            rules.push_back(std::move(rule));
        }
        GeneratorSettings settings;
        settings.rules = &rules;
        settings.constraints = &constraints;
        settings.weakConstraints = &weak;
        settings.flags = GENERATOR_MODEL_CHECKS | GENERATOR_GUS;
        generator = std::make_unique<MODELGENERATOR>(settings);
    }

    uint32_t any() { return atom[rng() % atom.size()]; }

    // Up to `count` choices, each on its own level and propagated: a conflict
    // is undone at once, otherwise the levels pile up half of the time; then
    // every level is undone.
    void chooseAndUndo(INTERPRETATION& I, int count) {
        for (int k = 0; k < count; ++k) {
            uint32_t a = any();
            if (I.value[a] != VALUE_UNDEFINED) continue;
            generator->openLevel(I);
            if (generator->isPossiblyTrue(a, I))
                generator->assignTrueFromUndefined(a, I);
            else
                generator->assignFalse(a, I);
            ++choices;
            if (!generator->propagate(I)) {
                ++conflicts;
                generator->undoLevel(I);
            } else if (rng() % 2 == 0) {
                generator->undoLevel(I);
            }
        }
        while (generator->level > 0) generator->undoLevel(I);
    }
};
