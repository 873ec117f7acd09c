// estim_c through mexFunction and our MEX layer, and the rejections of its own checks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mex_layer.h"
#include "tests/estim_c/estim_c_fixture.h"

namespace {

TEST(EstimCMex, Placeholder) {}

}  // namespace
