// A slow model of the U-D update, written once over an arithmetic of choice: in doubles with a
// forward bound on how far the LNS run of the same operations may lie from it (Tracked), or on
// LNS words through the slow reference model of the LNS operations (ModelWord). It shares no
// code with the library's update: the factor is a full n x n matrix here.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/lns/lns_model.h"

// An LNS sum or difference of two words is their exact sum rounded to half a unit of the 10-bit
// log, plus the Gaussian-log interpolation error, below a quarter unit: within 3/4 of a unit of
// 2^-10 in log2, a relative error of 2^(0.75/1024) - 1. Products and quotients of words are exact.
inline const double LNS_SUM_RELATIVE_ERROR = std::exp2(0.75 / 1024.0) - 1.0;

// A value of the model and a bound on |LNS result - value|.
struct Tracked {
    double v = 0.0;
    double err = 0.0;
};

inline Tracked tracked_exact(double v) { return {v, 0.0}; }

inline Tracked t_add(Tracked a, Tracked b)
{
    const double v = a.v + b.v;
    return {v, (a.err + b.err) * (1.0 + LNS_SUM_RELATIVE_ERROR) + LNS_SUM_RELATIVE_ERROR * std::fabs(v)};
}

inline Tracked t_sub(Tracked a, Tracked b) { return t_add(a, {-b.v, b.err}); }

inline Tracked t_mul(Tracked a, Tracked b)
{
    return {a.v * b.v, std::fabs(a.v) * b.err + std::fabs(b.v) * a.err + a.err * b.err};
}

inline Tracked t_div(Tracked a, Tracked b)
{
    const double v = a.v / b.v;
    const double room = std::fabs(b.v) - b.err;
    if (!(room > 0.0)) {
        return {v, std::numeric_limits<double>::infinity()};
    }
    return {v, (a.err + std::fabs(v) * b.err) / room};
}

inline Tracked t_constant(Tracked, double x) { return tracked_exact(x); }
inline double t_value(Tracked a) { return a.v; }

// A word of the slow LNS model; its value is 2^(L/1024) with its sign, zero and invalid 0.0.
struct ModelWord {
    std::int32_t w = model_zero;
};

inline ModelWord t_add(ModelWord a, ModelWord b) { return {model_add_sub(a.w, b.w, false).word}; }
inline ModelWord t_sub(ModelWord a, ModelWord b) { return {model_add_sub(a.w, b.w, true).word}; }
inline ModelWord t_mul(ModelWord a, ModelWord b) { return {model_mul_div(a.w, b.w, false).word}; }
inline ModelWord t_div(ModelWord a, ModelWord b) { return {model_mul_div(a.w, b.w, true).word}; }
inline double t_value(ModelWord a)
{
    const ModelNumber x = model_decode(a.w);
    if (x.zero || x.invalid) return 0.0;
    const double magnitude = std::pow(2.0, static_cast<double>(x.log_q10) / 1024.0);
    return x.sign != 0 ? -magnitude : magnitude;
}
// Only 1.0 and 2.0 are made inside the update: words 0 and 1024.
inline ModelWord t_constant(ModelWord, double x) { return {x == 1.0 ? 0 : x == 2.0 ? 1024 : model_invalid}; }

template <class T>
struct UdModel {
    int n = 0;
    std::vector<T> theta;  // n - 1 parameters
    std::vector<T> d;      // n
    std::vector<T> u;      // n x n, u[(r - 1) * n + (c - 1)] = U(r, c) for r < c
    T nu, lambda;
    // Written by the update:
    std::vector<T> e, g, s;  // row errors (e[n-1] unused), weighted errors, partial sums
    T zeta, prior_error;

    T& U(int r, int c) { return u[static_cast<std::size_t>((r - 1) * n + (c - 1))]; }
    T& D(int r) { return d[static_cast<std::size_t>(r - 1)]; }
    T& E(int r) { return e[static_cast<std::size_t>(r - 1)]; }
    T& G(int r) { return g[static_cast<std::size_t>(r - 1)]; }
    T& S(int r) { return s[static_cast<std::size_t>(r - 1)]; }
};

template <class T>
UdModel<T> ud_model(int n)
{
    UdModel<T> m;
    m.n = n;
    m.theta.resize(static_cast<std::size_t>(n - 1));
    m.d.resize(static_cast<std::size_t>(n));
    m.u.resize(static_cast<std::size_t>(n * n));
    m.e.resize(static_cast<std::size_t>(n));
    m.g.resize(static_cast<std::size_t>(n));
    m.s.resize(static_cast<std::size_t>(n));
    return m;
}

// One sample, z the n entries of the data vector (1-based z(k) = z[k - 1]).
template <class T>
void ud_model_update(UdModel<T>& m, const std::vector<T>& zv, int mode, T lambda_min, T rho, T zeta_threshold)
{
    const int n = m.n;
    auto z = [&](int k) { return zv[static_cast<std::size_t>(k - 1)]; };
    const T one = t_constant(T{}, 1.0), two = t_constant(T{}, 2.0);

    for (int k = 1; k <= n - 1; ++k) m.U(1, k + 1) = m.theta[static_cast<std::size_t>(k - 1)];
    T lam = m.lambda;
    const T saved = m.lambda;
    if (mode < 0) lam = one;
    m.nu = t_add(m.nu, one);

    m.G(n) = t_mul(m.D(n), z(n));
    m.S(n) = t_mul(m.G(n), z(n));
    T t1;
    for (int r = n - 1; r >= 1; --r) {
        T e = z(r);
        for (int c = n; c > r; --c) e = t_sub(e, t_mul(m.U(r, c), z(c)));
        m.E(r) = e;
        m.G(r) = t_mul(e, m.D(r));
        t1 = t_mul(e, m.G(r));
        m.S(r) = t_add(m.S(r + 1), t1);
    }
    m.prior_error = m.E(1);
    m.zeta = m.S(2);
    const T a1 = t_add(m.S(2), one);
    const T a0 = t_add(m.S(1), one);

    if (mode > 0) {
        const T q = t_div(m.zeta, a1);
        const T h = t_div(t_mul(m.nu, t1), a0);
        const T l = t_mul(q, t_add(t_div(q, t_sub(two, q)), h));
        lam = t_div(two, t_add(l, t_add(two, t_div(l, rho))));
        if (t_value(lambda_min) > t_value(lam)) lam = lambda_min;
        m.lambda = lam;
    }

    if (t_value(zeta_threshold) < t_value(m.zeta)) {
        T g = t_sub(lam, t_div(t_sub(one, lam), m.zeta));
        T alpha = t_add(t_mul(g, m.S(n)), one);
        m.D(n) = t_div(m.D(n), alpha);
        for (int r = n - 1; r >= 1; --r) {
            if (r == 1) {
                g = one;
                alpha = a1;
            }
            const T p = t_mul(m.D(r), alpha);
            const T kappa = t_div(t_mul(g, m.E(r)), alpha);
            alpha = t_add(t_mul(g, m.S(r)), one);
            m.D(r) = t_div(p, alpha);
            for (int c = n; c > r; --c) {
                const T uold = m.U(r, c);
                m.U(r, c) = t_add(uold, t_mul(kappa, m.G(c)));
                if (r > 1) m.G(c) = t_sub(m.G(c), t_mul(uold, m.G(r)));
            }
        }
    } else {
        m.D(1) = t_mul(m.D(1), t_div(a1, a0));
    }
    m.D(1) = t_div(m.D(1), lam);
    m.nu = t_mul(lam, m.nu);
    if (mode < 0) {
        for (int r = 1; r <= n; ++r) m.D(r) = t_div(m.D(r), saved);
        m.nu = t_mul(saved, m.nu);
    }
    for (int k = 1; k <= n - 1; ++k) m.theta[static_cast<std::size_t>(k - 1)] = m.U(1, k + 1);
}
