#include "model/settings.h"

FrontEndState frontEndState = FRONTEND_NORMAL;
DiagnosisMode diagnosisMode = DIAGNOSIS_PLAIN;
int planningMode = 0;
int FPcheck = 0, FPsoundcheck = -1, FPcompletecheck = -1;
int planlength = -1;
unsigned planminactions = 0, planmaxactions = 0, plancache = 10000;
int maxint = -1;
bool costboundGiven = false;
bool printFacts = true;
std::set<std::string> filter, pfilter;
bool satlike = false, wctrace = false, silent = false;
int verbose = 0;
int statsLevel = 0;
bool statsGrounding = false;
bool waitForReturn = false;
bool ORb = true, ORp = true, ORdr = true, OMS = false, OS = false, OGp = true;
int OGo = 2;
bool OGs = true, OH = true, OPf = true;
int OMm = 0;
bool negpts = true, complpt = true, canchoosecomplpt = true, GUS = true;
int ptcache = 5;
int combinecomplpt = 0;
std::vector<unsigned> heuristic, cheuristic, combineheuristic;
std::string programName = "quarn";
