// Construction of the generator, the per-run initialisation of the occurrence
// lists, counters and support counts, and the release at the end of a run.
#include <algorithm>

#include "generator/modelgenerator.h"

// Builds what lasts as long as the generator, then prepares and releases what belongs to one run.
// The constructor takes the settings, builds the ground dependency graph and derives per-atom
// component tables from it. initialize() lays out the occurrence lists first, numbers their
// entries, packs them into one run per atom, and only then counts rules, constraints and weak
// constraints from the interpretation, giving up at the first violation. finish() resets the
// trails before clearing the run's lists, while the graph and component tables stay for a later
// run.
MODELGENERATOR::MODELGENERATOR(const GeneratorSettings& settings)
    : rules(settings.rules),
      constraints(settings.constraints),
      weakConstraints(settings.weakConstraints),
      edbFacts(settings.edbFacts),
      derivedAtoms(settings.derivedAtoms),
      modelCallback(settings.modelCallback),
      candidateFilter(settings.candidateFilter),
      hasAggregates(settings.hasAggregates),
      witness(groundAtoms.size(), 0),
      levelCount(settings.levelCount),
      aggregateFunctionCount(settings.aggregateFunctionCount),
      runningCounters(levelCount),
      lookAheadValues(levelCount),
      complementLookAheadValues(levelCount),
      heuristicCriteria(settings.heuristicCriteria),
      combinationKinds(settings.combinationKinds),
      options(settings.options),
      flags(settings.flags),
      modelsToCompute(settings.modelsToCompute),
      optimumKnown(levelCount == 0),
      weakConstraintsMatter(settings.weakConstraintsMatter),
      hasWeakConstraints(settings.hasWeakConstraints),
      wctrace(settings.wctrace),
      costBoundGiven(settings.costBoundGiven) {
    // Both costs are optional and null means not given: the bound then gets UINT32_MAX at every
    // level and the initial cost is a default COST over the levels.
    const COST* upperBound = settings.upperBound;
    const COST* initialCost = settings.initialCost;
    if (upperBound) {
        this->upperBound = *upperBound;
    } else {
        this->upperBound.words.assign(levelCount, UINT32_MAX);
    }
    this->initialCost = initialCost ? *initialCost : COST(levelCount);
    // Has to follow the choice above, since the best cost starts at the bound rather than at a
    // model's cost.
    bestCost = this->upperBound;
    reuse.costBefore = reuse.costReach = COST(levelCount);

    depgraphTimer.start();
    // The graph is built from the rules alone. The empty list is static, so a reference to it
    // stays valid for as long as a graph might use it.
    static const std::vector<GCONSTRAINT> noConstraints;
    groundGraph = std::make_unique<GDG>(*rules, noConstraints, 0);
    depgraphTimer.stop();
    if (groundGraph->isCyclic()) {
        // Sized only when the graph is cyclic. Aggregate atoms and atoms that are no graph node
        // keep 0, and the NO_COMPONENT test must come before isHCF(c), which takes a real
        // component.
        propagation.inNonHCF.assign(groundAtoms.size(), 0);
        for (uint32_t a = 0; a < groundAtoms.size(); ++a) {
            const uint32_t c = groundGraph->componentOf(a);
            propagation.inNonHCF[a] = !isAggregateAtom(a) && c != NO_COMPONENT && !groundGraph->isHCF(c);
        }
    }

    // Every cyclic head-cycle-free component starts queued for the unfounded-set check.
    if ((flags & GENERATOR_GUS) && groundGraph->isCyclic()) {
        // The first component that qualifies switches gusActive on and sizes componentQueued,
        // which queueComponent() reads. With component 0 acyclic, 1 cyclic without a head edge and
        // 2 cyclic with one, only 1 is queued; if none qualifies, gusActive is left alone and the
        // tables below are not built.
        for (uint32_t c = 0; c < groundGraph->componentCount(); ++c) {
            if (!groundGraph->isCyclic(c) || groundGraph->hasHeadEdge(c)) continue;
            if (!gusActive) {
                gusActive = true;
                componentQueued.assign(groundGraph->componentCount(), 0);
            }
            queueComponent(c);
        }
    }
    // The two tables agree: the flag is 1 exactly where the component is not NO_COMPONENT. They
    // are filled here and not in initialize(), so clearOccurrenceLists() must leave them alone.
    if (gusActive) {
        sources.checkedComponentOf.assign(groundAtoms.size(), NO_COMPONENT);
        propagation.inCheckedComponent.assign(groundAtoms.size(), 0);
        for (uint32_t a = 0; a < groundAtoms.size(); ++a) {
            const uint32_t c = groundGraph->componentOf(a);
            if (c != NO_COMPONENT && groundGraph->isCyclic(c) && !groundGraph->hasHeadEdge(c)) {
                sources.checkedComponentOf[a] = c;
                propagation.inCheckedComponent[a] = 1;
            }
        }
    }
}

// Queues a component unless it is ineligible or already waiting; the flag keeps it from standing
// in the queue twice. NO_COMPONENT is tested first because the other tests use c as an index. An
// eligible component needs componentQueued to be sized, which happens only when gusActive is set.
void MODELGENERATOR::queueComponent(uint32_t c) {
    if (c == NO_COMPONENT || !groundGraph->isCyclic(c) || groundGraph->hasHeadEdge(c) || componentQueued[c])
        return;
    componentQueue.push(c);
    componentQueued[c] = 1;
}

// Fills per-atom lists in two passes over the same walk: `walk(emit)` calls
// emit(atom, record, front) for every occurrence in registration order. Front
// entries stand first, in reverse order of registration; the others follow in
// order. The bounds go to `column` of `bounds`, which has a row per atom and
// one past the last.
template <class Record, class WALK>
static void buildOccurrences(AtomOccurrences<Record>& lists, std::vector<AtomListBounds>& bounds,
                             OccurrenceColumn column, WALK walk) {
    const uint32_t atoms = (uint32_t)bounds.size() - 1;
    std::vector<uint32_t> total(atoms, 0), front(atoms, 0);
    // The first pass only counts. Both passes must emit the same occurrences, or the second would
    // write outside the ranges laid out here.
    walk([&](uint32_t atom, Record*, bool isFront) {
        ++total[atom];
        front[atom] += isFront;
    });
    lists.split.assign(atoms, 0);
    uint32_t begin = 0;
    // Turns the counts into adjacent ranges. With totals 2, 0, 3 and front counts 1, 0, 2 the
    // ranges are 0-2, 2-2 and 2-5, and the splits are 1, 2 and 4. An atom without occurrences gets
    // an empty range.
    for (uint32_t a = 0; a < atoms; ++a) {
        bounds[a].lists[column] = {begin, begin + total[a]};
        lists.split[a] = begin + front[a];
        begin += total[a];
    }
    // The extra row lets start[a + 1] serve as the end of the last atom's list too.
    bounds[atoms].lists[column] = {begin, begin};
    // The list keeps a pointer into the bounds, so the vector must not be resized while the list
    // is in use.
    lists.start = {bounds.data(), column};
    lists.items.assign(begin, nullptr);
    // The counts are reused as write cursors; from here on `total` counts only the entries that
    // are not in front.
    std::fill(total.begin(), total.end(), 0);
    std::fill(front.begin(), front.end(), 0);
    // Front entries are written downwards from split - 1 and the others upwards from split. With
    // split 2 and the order R1 (front), R2, R3 (front), R1 goes to slot 1, R2 to slot 2 and R3 to
    // slot 0.
    walk([&](uint32_t atom, Record* record, bool isFront) {
        if (isFront)
            lists.items[lists.split[atom] - 1 - front[atom]++] = record;
        else
            lists.items[lists.split[atom] + total[atom]++] = record;
    });
}

// The index of every listed record in its array, which starts at `first`.
template <class Record>
static void numberOccurrences(AtomOccurrences<Record>& lists, const Record* first) {
    // The ids run parallel to the items. They are pointer differences, so every item must point
    // into the array at `first`, and that array must not have moved since the lists were built.
    lists.ids.resize(lists.items.size());
    for (size_t i = 0; i < lists.items.size(); ++i) lists.ids[i] = (uint32_t)(lists.items[i] - first);
}

// The other literal of a constraint of two literals, one of which is the
// atom's of the given sign, or NO_PARTNER.
static uint32_t constraintPartner(const GCONJUNCTION& body, uint32_t atom, bool negative) {
    if (body.size() != 2) return OccurrenceRuns::NO_PARTNER;
    // Positive literals come first in a body, so firstNegative() == 0 means that body[0] is
    // negative. The sign is compared as well as the atom because a body may hold an atom in both
    // signs: for "a, not a" the positive occurrence must get 2a + 1 and the negative one 2a.
    const size_t own = body[0].atom == atom && (body.firstNegative() == 0) == negative ? 0 : 1;
    const size_t other = 1 - own;
    // Encoded as twice the atom plus 1 for a negative literal. In the body "3, not 5", atom 3 gets
    // 2 * 5 + 1 = 11 and atom 5 gets 2 * 3 = 6.
    return 2 * body[other].atom + (uint32_t)(other >= body.firstNegative());
}

// The propagation's run of every atom, from its occurrence lists.
static void buildOccurrenceRuns(const MODELGENERATOR& g, uint32_t atoms, OccurrenceRuns& runs) {
    // Offset 0 holds a shared empty run: a header whose parts all end at RUN_PARTS, right behind
    // the header. Atoms that occur nowhere point to it, so readers need no special case.
    runs.start.assign(atoms, 0);
    runs.words.assign(RUN_PARTS, RUN_PARTS);
    const size_t constraintEntries =
        g.constraintPositiveOccurrences.ids.size() + g.constraintNegativeOccurrences.ids.size();
    // An upper bound: a header per atom and the shared one, one word per id, and a second word per
    // constraint id for its partner.
    runs.words.reserve(RUN_PARTS * ((size_t)atoms + 1) + g.headOccurrences.ids.size() +
                       g.positiveOccurrences.ids.size() + g.negativeOccurrences.ids.size() +
                       2 * constraintEntries);
    for (uint32_t a = 0; a < atoms; ++a) {
        // The order here must match the RUN_ constants, which index this array below and the
        // header of the finished run.
        const std::span<const uint32_t> parts[RUN_PARTS] = {
            g.headOccurrences.idsOf(a), g.positiveOccurrences.idsOf(a), g.negativeOccurrences.idsOf(a),
            g.constraintPositiveOccurrences.idsOf(a), g.constraintNegativeOccurrences.idsOf(a)};
        const size_t header = runs.words.size();
        runs.words.resize(header + RUN_PARTS);
        // Ends are relative to the run's header, and a part begins where the one before it ends.
        // Part sizes 2, 0, 1, 0, 1 give the ends RUN_PARTS + 2, + 2, + 3, + 3 and + 4.
        uint32_t end = RUN_PARTS;
        for (uint32_t p = 0; p < RUN_PARTS; ++p) {
            runs.words.insert(runs.words.end(), parts[p].begin(), parts[p].end());
            end += (uint32_t)parts[p].size();
            runs.words[header + p] = end;
        }
        // The partners follow the last part and are not covered by the header's ends. They keep
        // the order of the constraint ids, so an id's partner stands as many words further on as
        // the run has constraint ids.
        for (const uint32_t p : {RUN_CONSTRAINT_POSITIVE, RUN_CONSTRAINT_NEGATIVE})
            for (const uint32_t c : parts[p])
                runs.words.push_back(
                    constraintPartner((*g.constraints)[c].body, a, p == RUN_CONSTRAINT_NEGATIVE));
        // An atom without occurrences drops its header again and keeps start 0, the shared empty
        // run.
        if (end == RUN_PARTS)
            runs.words.resize(header);
        else
            runs.start[a] = (uint32_t)header;
    }
    runs.words.shrink_to_fit();
}

// Whether another head atom of the rule lies in the atom's component; atoms
// that are no graph node count as one component.
static bool headHasOtherAtomInComponent(const GDG& graph, const GRULE& rule, uint32_t atom) {
    uint32_t c = graph.componentOf(atom);
    for (uint32_t h : rule.head)
        if (h != atom && graph.componentOf(h) == c) return true;
    return false;
}

bool MODELGENERATOR::initialize(INTERPRETATION& I) {
    const uint32_t atoms = groundAtoms.size();
    level = 0;
    openTrails();
    resetReasons();
    checkMarks.assign(atoms, 0);
    markedAtoms.clear();
    supportCount.assign(atoms, 0);
    // Doubled as size_t, so the product cannot wrap in 32 bits.
    propagation.queue.records.reserve(2 * (size_t)atoms);
    lookaheadDonePositive.assign(atoms, 0);
    lookaheadDoneNegative.assign(atoms, 0);
    twoOpenCountPositive.assign(atoms, 0);
    twoOpenCountNegative.assign(atoms, 0);

    const GDG& graph = *groundGraph;
    // Without the unfounded-set check nothing is in front, and each atom's split is then simply
    // the start of its list.
    auto isFront = [&](const GRULE& r, uint32_t a) {
        return gusActive && headHasOtherAtomInComponent(graph, r, a);
    };
    // Sized once, before the first list is built, because every list built below keeps a pointer
    // into it.
    occurrenceBounds.assign(atoms + 1, AtomListBounds());
    buildOccurrences(headOccurrences, occurrenceBounds, HEAD_COLUMN, [&](auto emit) {
        for (GRULE& r : *rules)
            for (uint32_t a : r.head) emit(a, &r, isFront(r, a));
    });
    // What the unfounded-set check needs of each rule in the component of the
    // head atom it is listed for.
    sources.headInComponent.clear();
    if (gusActive) {
        // Parallel to headOccurrences.items, so one rule has an entry for each head atom. For "a |
        // b" with a and b in different components, both entries get headOutside.
        sources.headInComponent.resize(headOccurrences.items.size());
        for (uint32_t a = 0; a < atoms; ++a) {
            const uint32_t c = graph.componentOf(a);
            for (uint32_t i = headOccurrences.start[a]; i < headOccurrences.start[a + 1]; ++i) {
                for (uint32_t h : headOccurrences.items[i]->head)
                    sources.headInComponent[i].headOutside |= graph.componentOf(h) != c;
            }
        }
    }
    // A rule is in front for a positive body atom when a different head atom shares that atom's
    // component. A rule "a :- a" alone does not put itself in front.
    buildOccurrences(positiveOccurrences, occurrenceBounds, POSITIVE_COLUMN, [&](auto emit) {
        for (GRULE& r : *rules)
            for (const GLITERAL& l : r.body.positive()) emit(l.atom, &r, isFront(r, l.atom));
    });
    sources.positiveFrontHead.clear();
    if (gusActive) {
        sources.sourceEntry.assign(atoms, sources.NO_SOURCE);
        sources.nodePosition.assign(atoms, 0);
        // Records each atom's index within its component's node list; atoms that are no graph node
        // keep 0.
        for (uint32_t c = 0; c < graph.componentCount(); ++c) {
            const auto nodes = graph.componentNodes(c);
            for (uint32_t k = 0; k < nodes.size(); ++k) sources.nodePosition[nodes[k]] = k;
        }
        sources.gusCandidate.assign(atoms, 0);
        sources.gusSourceEntry.assign(rules->size(), 0);
        sources.positiveFrontHead.resize(positiveOccurrences.items.size());
        // Only the front part, up to the split, is walked. Being in front guarantees a head atom
        // in the component, so the inner loop finds one, and the first is kept.
        for (uint32_t a = 0; a < atoms; ++a) {
            const uint32_t c = graph.componentOf(a);
            for (uint32_t i = positiveOccurrences.start[a]; i < positiveOccurrences.split[a]; ++i)
                for (uint32_t h : positiveOccurrences.items[i]->head)
                    if (graph.componentOf(h) == c) {
                        sources.positiveFrontHead[i] = h;
                        break;
                    }
        }
        // Runs when only the head and positive lists are filled; the negative and constraint lists
        // and all ids do not exist yet.
        watchEverySource();
    }
    buildOccurrences(negativeOccurrences, occurrenceBounds, NEGATIVE_COLUMN, [&](auto emit) {
        for (GRULE& r : *rules)
            for (const GLITERAL& l : r.body.negative()) emit(l.atom, &r, false);
    });
    // Ids are needed before buildOccurrenceRuns(), which copies them. The weak constraint lists
    // are not numbered, as they are no part of the runs.
    for (auto* list : {&headOccurrences, &positiveOccurrences, &negativeOccurrences})
        numberOccurrences(*list, rules->data());
    auto constraintLists = [this](auto& all, auto& positive, OccurrenceColumn positiveColumn, auto& negative,
                                  OccurrenceColumn negativeColumn) {
        buildOccurrences(positive, occurrenceBounds, positiveColumn, [&](auto emit) {
            for (auto& c : all)
                for (const GLITERAL& l : c.body.positive()) emit(l.atom, &c, false);
        });
        buildOccurrences(negative, occurrenceBounds, negativeColumn, [&](auto emit) {
            for (auto& c : all)
                for (const GLITERAL& l : c.body.negative()) emit(l.atom, &c, false);
        });
    };
    constraintLists(*constraints, constraintPositiveOccurrences, CONSTRAINT_POSITIVE_COLUMN,
                    constraintNegativeOccurrences, CONSTRAINT_NEGATIVE_COLUMN);
    for (auto* list : {&constraintPositiveOccurrences, &constraintNegativeOccurrences})
        numberOccurrences(*list, constraints->data());
    constraintLists(*weakConstraints, weakPositiveOccurrences, WEAK_POSITIVE_COLUMN, weakNegativeOccurrences,
                    WEAK_NEGATIVE_COLUMN);
    buildOccurrenceRuns(*this, atoms, propagation.runs);
    propagation.weakConstraintsListed = !weakConstraints->empty();

    initAggregates();
    // Must follow initAggregates(), so that it reads the roles of this run.
    propagation.aggregateRolesListed =
        std::any_of(aggregates.aggregateRole.begin(), aggregates.aggregateRole.end(),
                    [](uint8_t role) { return role != AGGREGATE_NO_ROLE; });
    if (!initRules(I) || !initConstraints(I)) return false;
    initWeakConstraints(I);
    return true;
}

// Counters of every rule from I, and the head pool; a rule that nothing can
// satisfy any more (head all false, body true) stops the initialisation.
bool MODELGENERATOR::initRules(const INTERPRETATION& I) {
    propagation.ruleStatus.assign(rules->size(), RULE_OPEN);
    propagation.supportedHead.assign(rules->size(), 0);
    propagation.ruleStates.assign(rules->size(), GRULESTATE());
    propagation.wideRuleStates.clear();
    propagation.headPool.clear();
    // The first pass fixes where each rule keeps its head and counters; the second can then store
    // counts for wide and narrow rules alike.
    for (const GRULE& rule : *rules) {
        GRULESTATE& r = state(rule);
        r.outsideNonHCF = rule.outsideNonHCF;
        const size_t longestPart =
            std::max({rule.head.size(), rule.body.positive().size(), rule.body.negative().size()});
        // A rule with a long part keeps its size and counters in a separate wide record, and
        // head[0] becomes that record's index. The record takes the pool size before the head is
        // appended, which makes it the offset of the head's first atom.
        if (longestPart > GRULESTATE::NARROW_PART) {
            r.wide = 1;
            r.headSize = GRULESTATE::WIDE_HEAD;
            r.head[0] = (uint32_t)propagation.wideRuleStates.size();
            propagation.wideRuleStates.push_back(
                {{}, (uint32_t)rule.head.size(), (uint32_t)propagation.headPool.size()});
            propagation.headPool.insert(propagation.headPool.end(), rule.head.begin(), rule.head.end());
        } else if (rule.head.size() <= GRULESTATE::INLINE_HEAD) {
            r.headSize = (uint16_t)rule.head.size();
            std::copy(rule.head.begin(), rule.head.end(), r.head);
        } else {
            // The head is too long to stay inline but its counters still fit the narrow form.
            // head[0] is its offset in the pool, so it must be read before the insert.
            r.headSize = (uint16_t)rule.head.size();
            r.head[0] = (uint32_t)propagation.headPool.size();
            propagation.headPool.insert(propagation.headPool.end(), rule.head.begin(), rule.head.end());
        }
    }
    for (const GRULE& rule : *rules) {
        int32_t status = RULE_OPEN;
        uint32_t trueHeadIndex = 0;  // 1 + position of the only true head atom, or 0
        RuleCounts n = {};
        // Stays true only if every head atom is false and every body literal holds. A rule with an
        // empty head and an empty body is therefore violated.
        bool violated = true;
        for (uint32_t p = 0; p < rule.head.size(); ++p) {
            int32_t v = I.value[rule.head[p]];
            if (v == VALUE_UNDEFINED) {
                ++n[UNDEFINED_HEAD];
                violated = false;
            } else if (v == VALUE_MUST_BE_TRUE) {
                // A must-be-true atom is counted in both counters, since UNDEFINED_HEAD includes
                // it: one undefined and one must-be-true head atom give 2 and 1.
                ++n[MUST_BE_TRUE_HEAD];
                ++n[UNDEFINED_HEAD];
                violated = false;
            } else if (isTrueValue(v)) {
                // Body bits are added only later, so RULE_OPEN here means that no true head atom
                // has been seen. A second or later true atom clears the index, as the rule then
                // supports none of them alone.
                if (status == RULE_OPEN) {
                    status = RULE_HEAD_TRUE;
                    trueHeadIndex = p + 1;
                } else {
                    trueHeadIndex = 0;
                }
                violated = false;
            }
        }
        for (const GLITERAL& l : rule.body.positive()) {
            int32_t v = I.value[l.atom];
            if (v == VALUE_UNDEFINED) {
                ++n[UNDEFINED_POSITIVE];
                violated = false;
            } else if (v == VALUE_MUST_BE_TRUE) {
                // `violated` is left as it is: for the violation test a must-be-true atom counts
                // as true, although the counters treat it as undefined.
                ++n[MUST_BE_TRUE_POSITIVE];
                ++n[UNDEFINED_POSITIVE];
            } else if (v == VALUE_FALSE) {
                // A rule with a false body supports nothing, so its lone true head atom is
                // dropped. The bit is or-ed in because the head may be true as well.
                status |= RULE_BODY_FALSE;
                trueHeadIndex = 0;
                violated = false;
            }
        }
        for (const GLITERAL& l : rule.body.negative()) {
            int32_t v = I.value[l.atom];
            if (v == VALUE_UNDEFINED) {
                ++n[UNDEFINED_NEGATIVE];
                violated = false;
            } else if (v != VALUE_FALSE) {
                status |= RULE_BODY_FALSE;
                trueHeadIndex = 0;
                violated = false;
            }
        }
        propagation.storeCounts(state(rule), n);
        propagation.ruleStatus[ruleIndex(rule)] = status | (trueHeadIndex ? RULE_SUPPORTS_TRUE_HEAD : 0);
        // For "a | b :- c" with the body not false: both atoms undefined gives each one support, a
        // alone true gives support to a only, and both true gives none. A false body gives none
        // either.
        if (trueHeadIndex != 0) {
            propagation.supportedHead[ruleIndex(rule)] = rule.head[trueHeadIndex - 1];
            ++supportCount[rule.head[trueHeadIndex - 1]];
        } else if (status == RULE_OPEN)
            for (uint32_t h : rule.head) ++supportCount[h];
        // Rules after this one keep the open status and empty counters assigned above, so the
        // caller must not go on with this state.
        if (violated) return false;
    }
    return true;
}

// Counters of a constraint body from I; true when every literal holds (a
// must-be-true positive atom counts as true).
template <class COUNTS>
static bool countConstraint(const GCONJUNCTION& body, int32_t& satisfied, COUNTS& c,
                            const INTERPRETATION& I) {
    satisfied = 0;
    // Unlike the rule counters, undefinedPositive leaves out must-be-true atoms, so a body whose
    // last open atom is must-be-true is reported as holding.
    c.undefinedPositive = c.undefinedNegative = 0;
    for (const GLITERAL& l : body.positive()) {
        int32_t v = I.value[l.atom];
        if (v == VALUE_UNDEFINED)
            ++c.undefinedPositive;
        else if (v == VALUE_FALSE)
            satisfied = 1;
    }
    for (const GLITERAL& l : body.negative()) {
        int32_t v = I.value[l.atom];
        if (v == VALUE_UNDEFINED)
            ++c.undefinedNegative;
        else if (v != VALUE_FALSE)
            satisfied = 1;
    }
    // `satisfied` means that some literal is false, so the constraint cannot be violated. An empty
    // body has no such literal and returns true.
    return !satisfied && c.undefinedPositive == 0 && c.undefinedNegative == 0;
}

bool MODELGENERATOR::initConstraints(const INTERPRETATION& I) {
    propagation.constraintSatisfied.assign(constraints->size(), 0);
    propagation.constraintCounts.assign(constraints->size(), ConstraintCounts());
    propagation.constraintLiteralPool.clear();
    for (uint32_t c = 0; c < constraints->size(); ++c) {
        const GCONJUNCTION& body = (*constraints)[c].body;
        ConstraintCounts& n = propagation.constraintCounts[c];
        // Atom numbers fit in 31 bits, so no encoded literal meets the two marks.
        auto encoded = [&body](size_t i) { return 2 * body[i].atom + (uint32_t)(i >= body.firstNegative()); };
        // Short bodies are stored in the counter record itself; a single literal fills only the
        // first slot.
        if (body.size() <= 2) {
            for (size_t i = 0; i < body.size(); ++i) n.literals[i] = encoded(i);
        } else {
            // Longer bodies store the mark and a pool offset, read before the length is pushed.
            // With 10 words in the pool, the body "4, 7, not 2" gets offset 10, and the pool
            // receives 3, 8, 14, 5.
            n.literals[0] = ConstraintCounts::LONG_CONSTRAINT;
            n.literals[1] = (uint32_t)propagation.constraintLiteralPool.size();
            propagation.constraintLiteralPool.push_back((uint32_t)body.size());
            for (size_t i = 0; i < body.size(); ++i) propagation.constraintLiteralPool.push_back(encoded(i));
        }
        int32_t satisfied;
        const bool violated = countConstraint(body, satisfied, n, I);
        propagation.constraintSatisfied[c] = (uint8_t)satisfied;
        if (violated) return false;
    }
    return true;
}

void MODELGENERATOR::initWeakConstraints(INTERPRETATION& I) {
    weakCostTables.weakCosts.clear();
    // -1 marks a level without weak constraints. The entries are compared as int64_t, so even
    // weight 0 replaces it.
    weakCostTables.largestWeakWeight.assign(levelCount, -1);
    for (GWEAKCONSTRAINT& c : *weakConstraints) {
        const WeakCost cost{(unsigned)c.level.number(), (uint32_t)c.weight.number()};
        weakCostTables.weakCosts.push_back(cost);
        // Levels count from 1 and index the table at level - 1, so a level of 0 must not occur.
        // With two levels expected, a constraint of level 3 grows the table to 3 and uses slot 2.
        if (weakCostTables.largestWeakWeight.size() < cost.level)
            weakCostTables.largestWeakWeight.resize(cost.level, -1);
        weakCostTables.largestWeakWeight[cost.level - 1] =
            std::max<int64_t>(weakCostTables.largestWeakWeight[cost.level - 1], cost.weight);
        if (countConstraint(c.body, c.satisfied, c, I)) I.addCost(cost.level, cost.weight);
    }
}

// Clears outsideNonHCF for every rule with a head atom in a cyclic component that has a head edge.
// It walks headOccurrences, so the lists must be built.
void MODELGENERATOR::markNonHCFRules() {
    const GDG& graph = *groundGraph;
    for (uint32_t c = 0; c < graph.componentCount(); ++c) {
        if (!graph.isCyclic(c) || !graph.hasHeadEdge(c)) continue;
        for (uint32_t a : graph.componentNodes(c))
            for (GRULE* r : headOccurrences.of(a)) {
                r->outsideNonHCF = 0;
                // initRules() copies the flag into the rule's state, so once states exist both
                // copies must change together. Before that, the later copy picks up the new value.
                if (!propagation.ruleStates.empty()) state(*r).outsideNonHCF = 0;
            }
    }
}

void MODELGENERATOR::clearOccurrenceLists() {
    headOccurrences.clear();
    sources.headInComponent.clear();
    sources.positiveFrontHead.clear();
    sources.positiveFrontEntry.clear();
    sources.sourceEntry.clear();
    sources.sourceWatchAtoms.clear();
    sources.sourceWatchStart.clear();
    sources.sourceWatchCount.clear();
    sources.sourceWatched.clear();
    sources.sourceLink.clear();
    sources.nodePosition.clear();
    sources.gusCandidate.clear();
    sources.gusSourceEntry.clear();
    sources.sourceBodyStart.clear();
    sources.sourceBodyAtoms.clear();
    sources.entryLink.clear();
    positiveOccurrences.clear();
    negativeOccurrences.clear();
    constraintPositiveOccurrences.clear();
    constraintNegativeOccurrences.clear();
    weakPositiveOccurrences.clear();
    weakNegativeOccurrences.clear();
    // Cleared together with the lists above, whose starts point into it.
    occurrenceBounds.clear();
    propagation.runs.start.clear();
    propagation.runs.words.clear();
    propagation.aggregateRolesListed = false;
    supportCount.clear();
    propagation.constraintLiteralPool.clear();
    clearAggregateTables();
}

// The trails are reset first: they still point into the support counts.
void MODELGENERATOR::finish() {
    counterTrail.reset();
    propagation.ruleCounterTrail.reset();
    propagation.statusTrail.reset();
    supportTrail.reset();
    aggregateTrail.reset();
    clearOccurrenceLists();
    checkMarks.clear();
    markedAtoms.clear();
    propagation.queue.clear();
    lookAheadQueue.clear();
    backjump.lookaheadReasons.clear();
    backjump.lookaheadReasonHead = 0;
    lookaheadDonePositive.clear();
    lookaheadDoneNegative.clear();
    twoOpenCountPositive.clear();
    twoOpenCountNegative.clear();
    reuse.lookaheadCache.reset(0, 0);
    reuse.lookaheadWatched.clear();
    reuse.lookaheadCacheOn = false;
    // The flags are zeroed but keep their size, because only the constructor sizes them. The queue
    // is emptied along with them: a flag left at 1 would keep queueComponent() from ever adding
    // that component again.
    if (gusActive) {
        std::fill(componentQueued.begin(), componentQueued.end(), 0);
        componentQueue.clear();
    }
}
