// "estim_c_harness_tool in.bin out.bin": one estim_c call from an array-set file, for the Octave tests.
#include "array_set.h"
#include "estim_c/estim_c_step.h"

int main(int argc, char** argv) { return harness_main(estim_c_plugin, argc, argv); }
