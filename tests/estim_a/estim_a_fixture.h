// A valid estim_a array set from a few choices, and names for its 25 arguments.
#pragma once

#include <cstdint>
#include <vector>

#include "array_set.h"
#include "estim_a/estim_a_step.h"

// 0-based positions in an ArraySet (argument k is element k - 1).
enum EstimAIndex : int {
    IX_U_NEW, IX_Y_NEW, IX_W_NEW, IX_PRIOR_ERROR, IX_POSTERIOR_ERROR,
    IX_U_PREV, IX_Y_PREV, IX_W_PREV, IX_E_PREV,
    IX_U_LINE, IX_Y_LINE, IX_W_LINE, IX_E_LINE,
    IX_THETA, IX_UD_DIAG, IX_UD_UPPER, IX_NOISE_VARIANCE, IX_SAMPLE_COUNT,
    IX_LAMBDA, IX_LAMBDA_MIN, IX_FORGETTING_SCALE, IX_ZETA, IX_ZETA_THRESHOLD,
    IX_STATE_VECTOR, IX_REGRESSOR_WORK,
};

// StateVector elements the tests change.
enum EstimAFixtureField : int {
    SV_Y_CHANNELS = 1, SV_E_LENGTH = 9, SV_E_POSITION = 10, SV_REGRESSOR_LENGTH = 21,
    SV_FACTOR_LENGTH = 22, SV_FORGETTING_MODE = 23,
};

struct EstimASetup {
    // Channels, lags and dead time; N = the entries assembled plus extra_entries.
    int u_channels = 1, y_channels = 1, w_channels = 0;
    int u_lags = 2, y_lags = 2, w_lags = 0, e_lags = 0, u_delay = 1;
    int interleave = 0;
    int extra_entries = 0;
    int extra_blocks = 0;   // blocks added to every line beyond what its lags need
    int position_block = 0; // start position of every line, in blocks
    // Quantizer: clip level of the output, input, auxiliary and residual entries; one width for all.
    double y_scale = 4.0, u_scale = 2.0, w_scale = 1.0, e_scale = 1.0;
    double width = 13.0;
    // Estimator settings and prior: theta 0, U = identity, D = (d_output, d_parameter, ...).
    int forgetting_mode = 0;
    double lambda = 1.0, lambda_min = 0.9, forgetting_scale = 1000.0, zeta_threshold = 0.0;
    double d_output = 1.0, d_parameter = 1024.0, sample_count = 0.0, noise_variance = 0.0;
};

int estim_a_entries(const EstimASetup& s);      // assembled by the regressor
int estim_a_n(const EstimASetup& s);            // regressor_length
ArraySet estim_a_arrays(const EstimASetup& s);  // 25 arrays, lines and errors zero

// One step in place on the 25 arrays, without checks (the set must be valid).
void estim_a_step_in_place(ArraySet& set);

// Block b of RegressorWork (n doubles).
std::vector<double> estim_a_block(const ArraySet& set, int block);

// The double value of the LNS word nearest x (what a converted array comes back as).
double lns_value(double x);
