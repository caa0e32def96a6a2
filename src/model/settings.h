// The option settings: process-wide values named after their command-line
// options, with their defaults. Every layer reads them; only the driver's
// option walk (driver/options.h) writes them.
#pragma once

#include <set>
#include <string>
#include <vector>

extern int frontEndState;  // 0 normal, 1 brave, 2 cautious, 3 abductive, 4 Reiter, 5 SQL, 6 plan C, 7 plan Q
extern int diagnosisMode;  // 0 plain, 1 subset minimal, 2 single error, 3 penalization
extern int planningMode;   // bits: 1 secure, 2 optimistic, 4 interactive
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
