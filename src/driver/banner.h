// The start-up banner, the usage texts and the licence notice.
#pragma once

#include <ostream>

// Prefix, "Quarn [build ...]" and two line ends on standard output; with -v
// followed by the first three paragraphs of the licence.
void printBanner(const char* prefix);
// The usage line; the short form adds the -help hint on standard output, the
// full form the option list on `out`.
void printUsage(std::ostream& out, bool full);
// The whole licence notice and a line end.
void printLicense(std::ostream& out);
