#include "rewriting/magicsets.h"

void magicSetsRewriting() {}
