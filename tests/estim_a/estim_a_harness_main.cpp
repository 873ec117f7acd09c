// One estim_a call from an array-set file, in-process: what the MEX file must reproduce bit for bit.
#include "array_set.h"
#include "estim_a/estim_a_step.h"

int main(int argc, char** argv) { return harness_main(estim_a_plugin, argc, argv); }
