// "estim_b_harness_tool in.bin out.bin": one in-process estim_b call, for the Octave tests.
#include "array_set.h"
#include "estim_b/estim_b_step.h"

int main(int argc, char** argv)
{
    return harness_main(estim_b_plugin, argc, argv);
}
