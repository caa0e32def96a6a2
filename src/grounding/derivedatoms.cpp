/*
 * Defines the single global store that grounding code shares.
 */
#include "grounding/derivedatoms.h"

DERIVEDATOMS derivedAtoms;
