// The cores of a batch run alone, on arrays of words: the estimator's update (and extraction)
// of every step of a record, replayed from the regressors that a batch run on the same set saw,
// from the same starting state, so that they make the same operations as the run's steps. What
// a batch step costs beyond this and its plumbing is the price of its conversions and loop.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/steps/step_sets.h"
#include "estim_a/estim_a_update.h"
#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_index.h"
#include "estim_c/estim_c_update.h"
#include "gateway/batch.h"
#include "gateway/step_arrays.h"

class CoreReplay {
public:
    // samples: the record length; the set is copied, not changed.
    CoreReplay(const StepPlugin& p, const StepSet& set, int n, std::int64_t samples)
        : plugin_(p), n_(n), samples_(samples)
    {
        StepSet s = set;
        s.point();
        const BatchSpec& entry = p.batch;
        std::vector<double> u, y, w(static_cast<std::size_t>(samples), 0.0);
        StepSet signals = set;
        signals.point();
        for (std::int64_t t = 0; t < samples; ++t) {
            signals.put_sample(t);
            u.push_back(signals.data[0][0]);
            y.push_back(signals.data[1][0]);
        }
        std::vector<double> codes(static_cast<std::size_t>(samples * n));
        double* histories[BATCH_HISTORY_COUNT] = {};
        histories[BATCH_CODES] = codes.data();
        batch_run(entry, s.data.data(), BatchSignals{samples, u.data(), y.data(), w.data()}, histories, nullptr);
        theta_arg_ = entry.theta_arg;
        batch_theta_ = s.arrays[static_cast<std::size_t>(theta_arg_ - 1)];
        // The data vector of each step in words: the regressor (codes in units of 2^-14; the
        // sets quantize every entry) in the order the estimator takes it.
        const bool output_first = p.step == estim_a_step;
        for (std::int64_t t = 0; t < samples; ++t) {
            for (int k = 0; k < n; ++k) {
                const int entry_k = output_first ? k : (k + 1) % n;
                const double z = codes[static_cast<std::size_t>(t + entry_k * samples)] * 0x1p-14;
                vectors_.push_back(lns_word_from_double(z).word);
            }
        }
        for (const std::vector<double>& a : set.arrays) {
            std::vector<LnsWord> words;
            for (const double x : a) words.push_back(lns_word_from_double(x).word);
            start_.push_back(words);
        }
        words_ = start_;
        if (p.step == estim_a_step) {
            mode_ = static_cast<std::int32_t>(set.arrays[ESTIM_A_STATE_VECTOR - 1][ESTIM_A_FORGETTING_MODE]);
        }
    }

    // The record's cores from the starting state.
    void run() noexcept
    {
        for (std::size_t k = 0; k < words_.size(); ++k) {
            std::memcpy(words_[k].data(), start_[k].data(), words_[k].size() * sizeof(LnsWord));
        }
        for (std::int64_t t = 0; t < samples_; ++t) {
            const LnsWord* x = vectors_.data() + t * n_;
            if (plugin_.step == estim_a_step) {
                step_a(x);
            } else if (plugin_.step == estim_b_step) {
                step_b(x);
            } else {
                step_c(x);
            }
        }
    }

    // After run(): the parameters are those the batch run ended with (entries 1 .. n-1).
    bool agrees() const
    {
        const LnsWord* theta = words_[static_cast<std::size_t>(theta_arg_ - 1)].data();
        for (int k = 0; k < n_ - 1; ++k) {
            if (lns_word_to_double(theta[k]) != batch_theta_[static_cast<std::size_t>(k)]) return false;
        }
        return true;
    }

private:
    LnsWord* at(int position) { return words_[static_cast<std::size_t>(position - 1)].data(); }

    void step_a(const LnsWord* z) noexcept
    {
        LnsWord* work = at(ESTIM_A_REGRESSOR_WORK);
        std::memcpy(work + 2 * n_, z, static_cast<std::size_t>(n_) * sizeof(LnsWord));  // the normalized block
        estim_a_update(ar_, {.n = n_, .forgetting_mode = mode_, .theta = at(ESTIM_A_THETA),
                             .ud_upper = at(ESTIM_A_UD_UPPER), .ud_diag = at(ESTIM_A_UD_DIAG),
                             .normalized = work + 2 * n_, .sample_count = at(ESTIM_A_SAMPLE_COUNT),
                             .zeta = at(ESTIM_A_ZETA), .zeta_threshold = at(ESTIM_A_ZETA_THRESHOLD),
                             .prior_error = at(ARG_PRIOR_ERROR), .lambda = at(ESTIM_A_LAMBDA),
                             .lambda_min = at(ESTIM_A_LAMBDA_MIN), .forgetting_scale = at(ESTIM_A_FORGETTING_SCALE),
                             .row_errors = work + 5 * n_, .weighted_errors = work + 6 * n_,
                             .partial_sums = work + 7 * n_});
    }

    void step_b(const LnsWord* x) noexcept
    {
        LnsWord* data_vector = at(ESTIM_B_DATA_VECTOR);
        std::memcpy(data_vector, x, static_cast<std::size_t>(n_) * sizeof(LnsWord));
        const EstimBArrays<ResidentLns> arrays{.n = n_, .lambda = at(ESTIM_B_LAMBDA), .factor = at(ESTIM_B_FACTOR),
                                               .diag = at(ESTIM_B_DIAG), .sample_count = at(ESTIM_B_SAMPLE_COUNT),
                                               .data_vector = data_vector, .pivot_row = at(ESTIM_B_PIVOT_ROW),
                                               .work_row = at(ESTIM_B_WORK_ROW), .row_weight = at(ESTIM_B_ROW_WEIGHT),
                                               .inv_row_weight = at(ESTIM_B_INV_ROW_WEIGHT), .rot_c = at(ESTIM_B_ROT_C),
                                               .rot_s = at(ESTIM_B_ROT_S), .scaled_factor = at(ESTIM_B_SCALED_FACTOR),
                                               .theta = at(ESTIM_B_THETA)};
        estim_b_update(ar_, arrays);
        estim_b_extract(ar_, arrays);
    }

    // The step's normalization of the data vector (row 1 of rho), then the update and extraction.
    void step_c(const LnsWord* x) noexcept
    {
        LnsWord* energy = at(ESTIM_C_ENERGY);
        LnsWord* energy_root = at(ESTIM_C_ENERGY_ROOT);
        LnsWord* rho = at(ESTIM_C_RHO);
        std::memcpy(at(ESTIM_C_DATA_VECTOR), x, static_cast<std::size_t>(n_) * sizeof(LnsWord));
        const LnsWord lambda = at(ESTIM_C_LAMBDA)[0];
        for (std::int32_t j = 1; j <= n_; ++j) {
            const LnsWord xj = x[j - 1];
            const LnsWord e = ar_.add(energy[j - 1], ar_.mul(xj, xj));
            const LnsWord root = ar_.sqrt(e);
            energy_root[j - 1] = root;
            rho[estim_c_at(n_, 1, j)] = ar_.div(xj, root);
            energy[j - 1] = ar_.mul(lambda, e);
        }
        const EstimCArrays<ResidentLns> arrays{.n = n_, .rho = rho, .rho_comp = at(ESTIM_C_RHO_COMP),
                                               .gamma_root = at(ESTIM_C_GAMMA_ROOT), .energy_root = energy_root,
                                               .residual_root = at(ESTIM_C_RESIDUAL_ROOT), .theta = at(ESTIM_C_THETA)};
        estim_c_update(ar_, arrays);
        estim_c_extract(ar_, arrays);
    }

    const StepPlugin& plugin_;
    std::int32_t n_;
    std::int64_t samples_;
    ResidentLns ar_;
    std::vector<LnsWord> vectors_;
    std::vector<std::vector<LnsWord>> start_, words_;
    std::int32_t mode_ = 0;  // estim_a's forgetting mode
    int theta_arg_ = 0;
    std::vector<double> batch_theta_;
};
