% LNS recursive least-squares plug-ins for MATLAB and GNU Octave
%
% Plug-ins (MEX files, each with its help file beside it)
%   estim_a           - One step of U-D factorized recursive least squares in 19-bit LNS arithmetic.
%   estim_b           - One step of QR recursive least squares by Givens rotations in 19-bit LNS.
%   estim_c           - One step of normalized square-root lattice recursive least squares in 19-bit LNS.
%   estim_a_run       - A whole record of U-D factorized recursive least squares in one call.
%   estim_b_run       - A whole record of QR recursive least squares by Givens rotations in one call.
%   estim_c_run       - A whole record of normalized square-root lattice recursive least squares in one call.
%   lns_op            - Arithmetic of the 19-bit logarithmic number system, element by element.
%   estim_arith_op    - Every arithmetic of the estimators, an operation at a time, on doubles.
%
% Setting up and reading the arrays of a call
%   estim_setup       - First array set of a plug-in, built from named settings.
%   estim_to_struct   - Array set of a plug-in as a struct with the argument names.
%   estim_from_struct - Struct with the argument names back to the array set of a call.
%   estim_names       - Argument names and StateVector field names of a plug-in.
%   estim_entries     - Which signal, channel and lag each regressor entry holds.
%
% Running
%   estim_arithmetic  - An arithmetic a script can hold: its kind, its settings and a short label.
%   estim_run         - Runs a plug-in over a whole record.
%   estim_arx         - Recursive ARX estimator object with forgetting over the LNS plug-ins (a handle object).
%   estim_demo        - Identifies a simulated ARX system with the three plug-ins at several word lengths.
%
% Studies over word lengths, arithmetics and seeds
%   estim_study       - Monte Carlo study of the estimators over word lengths, arithmetics and seeds.
%   estim_study_run   - Runs the given runs of a study: every estimator, width and arithmetic on each record.
%   estim_study_merge - Puts the shares of a study together into one result.
%   estim_study_print - Prints the summary of a study as a table.
%   estim_study_plot  - Draws a study's parameter error against word length, its theory and its bias.
%   estim_study_budget - What each step from exact to the 19-bit words adds to the parameter error.
%   estim_wordlength  - The smallest word length (or fraction bits) that meets an error target.
%
% Watching the arithmetic
%   estim_monitor_report - Says in words what the monitor of a run found.
%   estim_trace       - Writes the golden vectors of chosen steps: every LNS operation, in order.
%   estim_trace_check - Checks a trace of ESTIM_TRACE by a replay of every step; reports the first difference.
%
% Building (without CMake)
%   estim_build       - Builds every plug-in, batch entry and lns_op with this host's own mex.
%
%   Start with help estim_setup, then estim_demo. The MEX files come from make demo
%   (build/mex), estim_build, or pkg install of the Octave package.
