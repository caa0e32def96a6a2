#include <new>
#include <stdexcept>

#include "driver/pipeline.h"
#include "model/exit.h"

int main(int argc, char** argv) {
    std::set_new_handler(outOfMemory);
    try {
        return quarnMain(argc, argv);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
}
