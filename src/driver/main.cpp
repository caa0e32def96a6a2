/*
 * Passes the command line to quarnMain and returns its result.
 */
#include "driver/pipeline.h"

int main(int argc, char** argv) {
    return quarnMain(argc, argv);
}
