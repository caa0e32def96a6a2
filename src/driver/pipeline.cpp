#include "driver/pipeline.h"

#include "driver/exit.h"
#include "driver/options.h"
#include "model/names.h"

int quarnMain(int argc, char** argv) {
    RunSettings run;
    WalkResult walk = walkCommandLine(argc, argv, run);
    if (!walk.proceed) return walk.returnCode;
    PREDICATES::registerBuiltins();
    CONSTANTS::add("#defaultobject");
    terminate(0);
}
