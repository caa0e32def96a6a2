// The program: the option walk, then the pipeline from reading to answering;
// a failed allocation anywhere ends it with the out-of-memory message.
#pragma once

int quarnMain(int argc, char** argv);
