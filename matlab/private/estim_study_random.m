function [u, z] = estim_study_random(seed, n)
%ESTIM_STUDY_RANDOM  N uniform numbers in (0, 1) from the stream of a whole-number seed.
%   [U, Z] = ESTIM_STUDY_RANDOM(SEED, N) returns the first N numbers of the stream that SEED
%   (a whole number 0 .. 2^32 - 1) starts: U (N x 1) in (0, 1) and Z, the same as whole
%   numbers 1 .. 2147483562 (U = Z / 2147483563).
%
%   The generator is the combination of two multiplicative congruential generators
%   (moduli 2147483563 and 2147483399, multipliers 40014 and 40692; period about 2.3e18).
%   Every product is computed exactly in doubles, so MATLAB and Octave give the same bits on
%   any machine, and the stream does not depend on the host's generator or its state.
%   The k-th number of a component is its seed word times a^k modulo m: the powers a^k are
%   computed once (by doubling, kept between calls) and the whole stream is one vector
%   operation; so are the powers a^(2^k) from which the seed words are made. The seed places both components in their cycles by exponentiation (different
%   maps for the two), so neighbouring seeds start far apart in the combined cycle.
persistent p1 p2 squares
m1 = 2147483563; a1 = 40014;
m2 = 2147483399; a2 = 40692;
if isempty(p1)
    p1 = a1;
    p2 = a2;
    % squares(:, k + 1) = a^(2^k) mod m of both components, for the seed's exponents
    squares = zeros(2, 32);
    squares(:, 1) = [a1; a2];
    for k = 2:32
        squares(:, k) = mulmod(squares(:, k - 1), squares(:, k - 1), [m1; m2]);
    end
end
while numel(p1) < n
    % p(L + 1 .. 2L) = p(1 .. L) * a^L
    p1 = [p1; mulmod(p1, p1(end), m1)]; %#ok<AGROW>
    p2 = [p2; mulmod(p2, p2(end), m2)]; %#ok<AGROW>
end
s = powmod(squares, [mod(seed, m1 - 1) + 1; mod(seed * 40692 + 12345, m2 - 1) + 1], [m1; m2]);
x1 = mulmod(p1(1:n), s(1), m1);
x2 = mulmod(p2(1:n), s(2), m2);
z = mod(x1 - x2, m1 - 1);
z(z == 0) = m1 - 1;
u = z / m1;
end

function r = mulmod(a, b, m)
% a .* b mod m for whole numbers a, b < 2^31, exact: b is split into 16-bit halves so that
% no intermediate exceeds 2^48.
bh = floor(b / 65536);
bl = b - bh * 65536;
r = mod(a .* bh, m);
r = mod(r * 65536 + a .* bl, m);
end

function r = powmod(squares, e, m)
% a .^ e mod m for each component (a row of SQUARES, its powers a^(2^k)): the product of
% the powers of e's bits, taken pairwise (exact, so in any order the same number).
v = ones(size(squares));
bits = mod(floor(e(:) * 2 .^ -(0:size(squares, 2) - 1)), 2) == 1;
v(bits) = squares(bits);
m = repmat(m(:), 1, size(v, 2) / 2);
while size(v, 2) > 1
    half = size(v, 2) / 2;
    v = mulmod(v(:, 1:half), v(:, half + 1:end), m(:, 1:half));
end
r = v;
end
