/*
 * Defines the option settings and gives them their defaults in one function, which runs once
 * during static initialisation and again whenever it is called. Until that first run the plain
 * numbers and flags are zero, so static initialisers in other source files cannot count on the
 * defaults.
 */
#include "model/settings.h"

FrontEndState frontEndState;
DiagnosisMode diagnosisMode;
int planningMode;
int FPcheck, FPsoundcheck, FPcompletecheck;
int planlength;
unsigned planminactions, planmaxactions, plancache;
int maxint;
bool costboundGiven;
bool printFacts;
std::set<std::string> filter, pfilter;
bool satlike, wctrace, silent;
int verbose;
int statsLevel;
bool statsGrounding;
bool waitForReturn;
bool ORb, ORp, ORdr, OMS, OS, OGp;
int OGo;
bool OGs, OH, OPf;
int OMm;
bool negpts, complpt, canchoosecomplpt, GUS;
int ptcache;
int combinecomplpt;
std::vector<unsigned> heuristic, cheuristic, combineheuristic;
std::string programName;

// Sets every value afresh and empties the containers, so a repeated call also undoes earlier
// changes. A setting added above needs its line here too, or it would keep its old value.
void restoreDefaultSettings() {
    frontEndState = FRONTEND_NORMAL;
    diagnosisMode = DIAGNOSIS_PLAIN;
    planningMode = 0;
    FPcheck = 0, FPsoundcheck = -1, FPcompletecheck = -1;
    planlength = -1;
    planminactions = 0, planmaxactions = 0, plancache = 10000;
    maxint = -1;
    costboundGiven = false;
    printFacts = true;
    filter.clear(), pfilter.clear();
    satlike = false, wctrace = false, silent = false;
    verbose = 0;
    statsLevel = 0;
    statsGrounding = false;
    waitForReturn = false;
    ORb = true, ORp = true, ORdr = true, OMS = false, OS = false, OGp = true;
    OGo = 2;
    OGs = true, OH = true, OPf = true;
    OMm = 0;
    negpts = true, complpt = true, canchoosecomplpt = true, GUS = true;
    ptcache = 5;
    combinecomplpt = 0;
    heuristic.clear(), cheuristic.clear(), combineheuristic.clear();
    programName = "quarn";
}

// Defined after every setting, so that it runs once they are constructed.
static const bool defaultsSet = (restoreDefaultSettings(), true);
