// A fresh planning problem for each test: empty name tables, lists, goal and
// flags, the planning options at their defaults, language Q, and errors
// reported as for generated text (no file location). Plan texts are parsed
// with the planning parser; what went to standard error is kept.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frontends/planning/planning_input.h"
#include "frontends/planning/statements.h"
#include "language/parse_error.h"
#include "language/terms.h"
#include "model/settings.h"
#include "planning_parser.tab.hpp"
#include "test_util.h"

class PlanningTest : public testing::Test {
  protected:
    PlanningTest() { reset(); }

    // Forgets the problem read so far.
    void reset() {
        fluentTable = PlanNameTable();
        actionTable = PlanNameTable();
        planDeclarations.clear();
        planRules.clear();
        planGoal.clear();
        goalLength = -1;
        maxActionArity = 0;
        costsUsed = costLevelsUsed = false;
        declaringFluents = inInitialSection = false;
    }

    // Parses a plan text; returns the counted errors and keeps the messages.
    int parsePlan(const std::string& text) {
        int before = parseErrorCount;
        testing::internal::CaptureStderr();
        void* buffer = startPlanText(text.c_str());
        planyyparse();
        endPlanText(buffer);
        errors = testing::internal::GetCapturedStderr();
        return parseErrorCount - before;
    }

    std::string errors;
    Setting<FrontEndState> language{frontEndState, FRONTEND_PLAN_Q};
    Setting<int> mode{planningMode, 4};
    Setting<int> length{planlength, -1};
    Setting<unsigned> minimum{planminactions, 0u}, maximum{planmaxactions, 0u};
    Setting<int> bound{maxint, -1};
    Setting<bool> generated{internalParserInvocation, true};
};
