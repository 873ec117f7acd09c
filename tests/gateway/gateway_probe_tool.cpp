// The skeleton probe plug-in run once from an array-set file.
#include "array_set.h"
#include "skeleton_probe.h"

int main(int argc, char** argv) { return harness_main(skeleton_probe_spec, argc, argv); }
