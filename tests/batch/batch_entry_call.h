// A batch entry called as the host calls it, through our MEX layer, on arguments the test owns.
#pragma once

#include <string>
#include <vector>

#include "gateway/mex_gateway.h"
#include "mex_layer.h"

// The nlhs outputs of entry on the arguments in, or none with the error text in error.
inline std::vector<MexArrayPtr> call_batch_entry(const BatchSpec& entry, const std::vector<MexArrayPtr>& in, int nlhs,
                                                 std::string& error)
{
    std::vector<const mxArray*> prhs;
    for (const MexArrayPtr& a : in) prhs.push_back(a.get());
    std::vector<mxArray*> plhs(static_cast<std::size_t>(nlhs > 0 ? nlhs : 1), nullptr);
    std::vector<MexArrayPtr> out;
    try {
        gateway_batch_run(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data(), entry);
    } catch (const MexError& e) {
        error = e.what();
        return out;
    }
    for (int k = 0; k < nlhs; ++k) out.emplace_back(plhs[static_cast<std::size_t>(k)]);
    return out;
}
