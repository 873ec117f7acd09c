// "fuzz_seed_tool DIR [count]": writes `count` random valid array sets of each plug-in as
// DIR/estim_x/gen_NN.bin, then turns every DIR/estim_x/*.bin into a batch call of a short
// record, DIR/estim_x_run/*.bin (T, the same arrays, signals of T samples per channel): the
// seeds of the fuzz targets, as array-set files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "random_sets.h"

namespace {

constexpr std::uint32_t RECORD_SAMPLES = 4;

bool write_set(const std::filesystem::path& path, const ArraySet& set)
{
    std::string error;
    if (!write_array_set_file(path.string(), set, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// T first, the arrays, then u, y and w of T samples (an empty array for no channels).
ArraySet batch_call(Plugin p, const ArraySet& set, std::mt19937_64& rng)
{
    const std::vector<double>& state = set[static_cast<std::size_t>(state_vector_arg(p) - 1)];
    ArraySet b;
    b.add({double(RECORD_SAMPLES)});
    for (std::size_t k = 0; k < static_cast<std::size_t>(plugin_spec(p).array_count); ++k) {
        b.arrays.push_back(set.arrays[k]);
    }
    std::normal_distribution<double> sample(0.0, 1.0);
    for (int signal = 0; signal < 3; ++signal) {
        const auto channels = static_cast<std::uint32_t>(state[static_cast<std::size_t>(signal)]);
        std::vector<double> v(static_cast<std::size_t>(RECORD_SAMPLES) * channels);
        for (double& x : v) {
            x = sample(rng);
        }
        b.add(channels > 0 ? RECORD_SAMPLES : 0, channels, v);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DIR [count]\n", argv[0]);
        return 2;
    }
    const int count = argc == 3 ? std::atoi(argv[2]) : 4;
    std::mt19937_64 rng(20240601);
    for (const Plugin p : ALL_PLUGINS) {
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / plugin_name(p);
        const std::filesystem::path batch_dir = std::filesystem::path(argv[1]) / (std::string(plugin_name(p)) + "_run");
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(batch_dir);
        for (int k = 0; k < count; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "gen_%02d.bin", k);
            if (!write_set(dir / name, random_valid_set(p, rng))) {
                return 1;
            }
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            ArraySet set;
            std::string error;
            if (!read_array_set_file(entry.path().string(), set, error) ||
                set.size() < static_cast<std::size_t>(plugin_spec(p).array_count)) {
                std::fprintf(stderr, "%s: not a call of %s %s\n", entry.path().string().c_str(), plugin_name(p),
                             error.c_str());
                return 1;
            }
            if (!write_set(batch_dir / entry.path().filename(), batch_call(p, set, rng))) {
                return 1;
            }
        }
    }
    return 0;
}
