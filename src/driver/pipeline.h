// The program: the option walk, then the pipeline from reading to answering.
#pragma once

int quarnMain(int argc, char** argv);
