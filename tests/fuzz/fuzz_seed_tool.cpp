// "fuzz_seed_tool DIR [count]": writes `count` random valid array sets of each plug-in as
// DIR/estim_x/gen_NN.bin, array-set files that the fuzz targets take as seeds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "random_sets.h"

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
        std::filesystem::create_directories(dir);
        for (int k = 0; k < count; ++k) {
            const ArraySet set = random_valid_set(p, rng);
            char name[32];
            std::snprintf(name, sizeof name, "gen_%02d.bin", k);
            std::string error;
            if (!write_array_set_file((dir / name).string(), set, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
