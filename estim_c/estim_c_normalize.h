// estim_c's data vector normalized by the running energies: row 1 of rho, each entry over the
// root of its energy including this sample, and the energies forgotten by lambda for the next
// step. Its own arrays, so that records side by side run it in lanes as they run the update.
#pragma once

#include <cstdint>

#include "estim_c/estim_c_index.h"
#include "lns/arithmetic.h"
#include "lns/lns_lanes.h"

template <class A>
struct EstimCNormalizeArrays {
    using C = CarriedOf<A>;
    std::int32_t n = 0;
    const C* data_vector = nullptr;  // n, read only
    const C* lambda = nullptr;       // 1, read only
    C* energy = nullptr;             // n, read and written
    C* energy_root = nullptr;        // n, written
    C* rho = nullptr;                // square: row 1 written
};

// visit(field, elements) for every array of a, as each_array of the core's arrays.
template <class A, class Visit>
void each_array(EstimCNormalizeArrays<A>& a, Visit visit)
{
    const std::int64_t n = a.n;
    visit(a.data_vector, n);
    visit(a.lambda, 1);
    visit(a.energy, n);
    visit(a.energy_root, n);
    visit(a.rho, n * n);
}

template <class A>
void estim_c_normalize(const A& ar, const EstimCNormalizeArrays<A>& a) noexcept
{
    using V = ValueOf<A>;
    const std::int32_t n = a.n;
    const V lambda = ar.load(a.lambda[0]);
    for (std::int32_t j = 1; j <= n; ++j) {
        const V xj = ar.load(a.data_vector[j - 1]);
        const V e = ar.add(ar.load(a.energy[j - 1]), ar.mul(xj, xj));
        const V root = ar.sqrt(e);
        a.energy_root[j - 1] = ar.store(root);
        a.rho[estim_c_at(n, 1, j)] = ar.store(ar.div(xj, root));
        a.energy[j - 1] = ar.store(ar.mul(lambda, e));
    }
}

// The normalization of LNS_LANES records at once, in AVX2 where the CPU has it (estim_c_lanes.cpp).
void estim_c_normalize_lanes(const EstimCNormalizeArrays<LnsLanesScalar>& a) noexcept;
