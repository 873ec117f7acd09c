// The constant tables of the Gaussian-log interpolation, in units of 2^-14 of log2.
// Segments 0 .. 4 of 16 rows each. Sum path: D in [0,1) [1,2) [2,4) [4,8) [8,16), rows of width
// 1/16 1/16 1/8 1/4 1/2. Difference path: D in [1/2,1) [1,2) [2,4) [4,8) [8,16), rows of width
// 1/32 1/16 1/8 1/4 1/2. The values are binding as listed; the formulas say what each approximates.
#pragma once

#include <cstdint>

inline constexpr int LNS_SEGMENTS = 5;
inline constexpr int LNS_ROWS = 16;
using LnsCoefficientTable = std::int64_t[LNS_SEGMENTS][LNS_ROWS];

// Sum path F(D) = log2(1 + 2^-D): c0[segment][row] = round(2^14 * F(D_row)), the value at the row start.
inline constexpr LnsCoefficientTable sum_c0 = {
    {16384, 15878, 15382, 14898, 14425, 13962, 13511, 13071, 12641, 12222, 11814, 11417, 11030, 10653, 10287, 9930},
    {9584, 9248, 8921, 8604, 8296, 7997, 7708, 7428, 7156, 6893, 6638, 6391, 6152, 5922, 5699, 5483},
    {5274, 4879, 4510, 4167, 3848, 3551, 3276, 3021, 2784, 2565, 2362, 2175, 2002, 1842, 1695, 1559},
    {1433, 1211, 1022, 862, 727, 613, 517, 435, 366, 309, 260, 219, 184, 155, 130, 110},
    {92, 65, 46, 33, 23, 16, 12, 8, 6, 4, 3, 2, 1, 1, 1, 1},
};

// Sum path: c1 = 2^14 * |F'(D_row)|, the slope magnitude at the row start; the sum path subtracts the linear term.
inline constexpr LnsCoefficientTable sum_c1 = {
    {8192, 8014, 7837, 7660, 7484, 7308, 7133, 6959, 6787, 6615, 6445, 6276, 6109, 5944, 5781, 5620},
    {5461, 5305, 5151, 4999, 4850, 4703, 4559, 4418, 4280, 4144, 4011, 3882, 3755, 3631, 3510, 3392},
    {3277, 3056, 2846, 2648, 2461, 2285, 2120, 1965, 1820, 1685, 1558, 1440, 1331, 1228, 1133, 1045},
    {964, 818, 693, 587, 496, 420, 354, 299, 252, 212, 179, 151, 127, 107, 90, 76},
    {64, 45, 32, 23, 16, 11, 8, 6, 4, 3, 2, 1, 1, 1, 0, 0},
};

// Sum path: c2 ~ 2^14 * |F''(D_row)| * w^2 / 2, the curvature term, multiplied by the squared position; added.
inline constexpr LnsCoefficientTable sum_c2 = {
    {6, 6, 6, 6, 6, 6, 6, 5, 6, 6, 6, 5, 5, 5, 5, 6},
    {5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 5, 4, 3, 4},
    {15, 13, 13, 12, 11, 11, 10, 9, 9, 8, 8, 7, 7, 6, 5, 5},
    {19, 16, 14, 12, 10, 9, 7, 6, 6, 4, 3, 3, 3, 2, 2, 1},
    {5, 4, 3, 2, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1},
};

// Difference path G(D) = log2(1 - 2^-D): c0 = round(2^14 * G(D_row)), negative.
inline constexpr LnsCoefficientTable diff_c0 = {
    {-29025, -27833, -26722, -25683, -24708, -23792, -22929, -22113, -21342, -20610, -19916, -19255, -18626, -18027, -17454, -16907},
    {-16384, -15403, -14499, -13666, -12894, -12178, -11512, -10891, -10312, -9770, -9263, -8787, -8340, -7920, -7524, -7151},
    {-6800, -6155, -5579, -5062, -4598, -4181, -3804, -3464, -3156, -2878, -2625, -2396, -2187, -1998, -1826, -1669},
    {-1526, -1276, -1068, -895, -750, -629, -528, -443, -372, -313, -263, -221, -185, -156, -131, -110},
    {-93, -65, -46, -33, -23, -16, -12, -8, -6, -4, -3, -2, -1, -1, -1, -1},
};

// Difference path: c1 = 2^14 * G'(D_row), the slope at the row start; the difference path adds the linear term.
inline constexpr LnsCoefficientTable diff_c1 = {
    {39554, 36803, 34361, 32179, 30217, 28445, 26838, 25371, 24031, 22799, 21665, 20616, 19645, 18743, 17902, 17117},
    {16384, 15052, 13873, 12824, 11886, 11043, 10281, 9589, 8961, 8386, 7860, 7377, 6932, 6521, 6141, 5788},
    {5461, 4873, 4361, 3913, 3518, 3170, 2861, 2586, 2341, 2121, 1924, 1748, 1589, 1445, 1316, 1198},
    {1092, 909, 758, 632, 529, 442, 370, 310, 260, 218, 183, 154, 129, 108, 91, 76},
    {64, 45, 32, 23, 16, 11, 8, 6, 4, 3, 2, 1, 1, 1, 1, 0},
};

// Difference path: c2 ~ 2^14 * |G''(D_row)| * w^2 / 2, the curvature term; subtracted.
inline constexpr LnsCoefficientTable diff_c2 = {
    {46, 41, 36, 33, 30, 27, 25, 23, 21, 20, 18, 17, 16, 14, 14, 13},
    {43, 38, 35, 30, 28, 25, 23, 21, 19, 17, 15, 14, 13, 12, 12, 11},
    {38, 33, 28, 25, 22, 19, 18, 16, 14, 12, 11, 10, 10, 8, 7, 6},
    {23, 20, 17, 13, 12, 10, 8, 7, 6, 4, 3, 3, 3, 2, 2, 2},
    {4, 4, 3, 2, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1},
};

// pos_square[k] ~ 2^14 * (k/16)^2, the squared position for the top four bits k of the position
// inside a row; 0 for k <= 2.
inline constexpr std::int64_t pos_square[16] = {0, 0, 0, 262, 741, 1352, 2096, 2971, 3974, 5105, 6362, 7743, 9247, 10872, 12617, 14480};

// diff_near[l] = round(-2^14 * G((32 - l) / 1024)): the difference path next to its pole,
// D = 1/1024 ... 32/1024.
inline constexpr std::int64_t diff_near[32] = {90839, 91581, 92348, 93142, 93963, 94815, 95699, 96618, 97575, 98573, 99616, 100707, 101853, 103057, 104327, 105670,
                                               107095, 108613, 110236, 111979, 113863, 115912, 118157, 120639, 123415, 126564, 130199, 134501, 139767, 146559, 156135, 172511};

// diff_coarse[h] = round(2^14 * G((h + 1) / 32)) for h = 1 .. 15, G at the multiple of 512 units
// just above a difference in [512h, 512h + 512); entry 0 is never read.
inline constexpr std::int64_t diff_coarse[16] = {0, -74709, -65379, -58832, -53809, -49751, -46357, -43450, -40914, -38671, -36664, -34853, -33205, -31697, -30309, -29025};

static_assert(diff_coarse[15] == diff_c0[0][0]);  // both are 2^14 * G(1/2)
static_assert(sum_c0[0][0] == 16384 && sum_c1[0][0] == 8192);  // 2^14 * F(0), 2^14 * |F'(0)|
static_assert(diff_c0[1][0] == -16384 && diff_c1[1][0] == 16384);  // 2^14 * G(1), 2^14 * G'(1)
static_assert(sum_c2[4][15] == -1 && diff_c2[4][15] == -1);  // the only negative curvatures
