// The option settings: process-wide values named after their command-line
// options, with their defaults. Every layer reads them; only the driver's
// option walk (driver/options.h) writes them. restoreDefaultSettings gives
// every one its default, as at start-up (the unit tests call it between tests).
#pragma once

#include <set>
#include <string>
#include <vector>

// The reasoning mode or front end; the modes from FRONTEND_ABDUCTIVE on
// translate their own input files.
enum FrontEndState : int {
    FRONTEND_NORMAL = 0,
    FRONTEND_BRAVE = 1,
    FRONTEND_CAUTIOUS = 2,
    FRONTEND_ABDUCTIVE = 3,
    FRONTEND_REITER = 4,
    FRONTEND_SQL = 5,
    FRONTEND_PLAN_C = 6,
    FRONTEND_PLAN_Q = 7,
};
enum DiagnosisMode : int {
    DIAGNOSIS_PLAIN = 0,
    DIAGNOSIS_SUBSET_MINIMAL = 1,
    DIAGNOSIS_SINGLE_ERROR = 2,
    DIAGNOSIS_PENALIZATION = 3,
};
// Bits of planningMode.
enum PlanningMode : int {
    PLANNING_SECURE = 1,
    PLANNING_OPTIMISTIC = 2,
    PLANNING_INTERACTIVE = 4,
};

extern FrontEndState frontEndState;
extern DiagnosisMode diagnosisMode;
extern int planningMode;  // PlanningMode bits
extern int FPcheck, FPsoundcheck, FPcompletecheck;
extern int planlength;
extern unsigned planminactions, planmaxactions, plancache;
extern int maxint;  // -1: not given
extern bool costboundGiven;
extern bool printFacts;
extern std::set<std::string> filter, pfilter;
extern bool satlike, wctrace, silent;
extern int verbose;
extern int statsLevel;
extern bool statsGrounding;
extern bool waitForReturn;
extern bool ORb, ORp, ORdr, OMS, OS, OGp;
extern int OGo;
extern bool OGs, OH, OPf;
extern int OMm;
extern bool negpts, complpt, canchoosecomplpt, GUS;
extern int ptcache;
extern int combinecomplpt;
extern std::vector<unsigned> heuristic, cheuristic, combineheuristic;
extern std::string programName;

void restoreDefaultSettings();
