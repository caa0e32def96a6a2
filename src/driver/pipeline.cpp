#include "driver/pipeline.h"

#include "driver/exit.h"
#include "driver/options.h"
#include "driver/program_printer.h"
#include "driver/reading.h"
#include "language/objects.h"
#include "model/names.h"

int quarnMain(int argc, char** argv) {
    RunSettings run;
    WalkResult walk = walkCommandLine(argc, argv, run);
    if (!walk.proceed) return walk.returnCode;
    PREDICATES::registerBuiltins();
    registerDefaultObject();
    readInputs(run);
    printProgramBeforeGrounding(run.printSwitches);
    terminate(0);
}
