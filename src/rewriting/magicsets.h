// Magic-sets rewriting of the program for a ground query.
#pragma once

// Rewrites the rules so that grounding derives only what the query needs.
// The rewriting is not built yet: the program stays as it is.
void magicSetsRewriting();
