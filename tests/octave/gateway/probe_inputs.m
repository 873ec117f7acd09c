function in = probe_inputs()
%PROBE_INPUTS The 16 arrays of a valid call of the gateway_probe plug-in.
%   One channel per line; u_lags 2, y_lags 1, w_lags 1, e_lags 1, interleaved, the outputs
%   differenced; the regressor quantized with scale 4 and widths 8.
n = 6;
state = zeros(24, 1);
%          nu ny nw u_len u_pos y_len y_pos w_len w_pos e_len e_pos
state(1:11) = [1 1 1 2 0 2 1 1 0 1 0];
%           u_lags y_lags w_lags e_lags u_delay interleave u_d y_d w_d e_d  N
state(12:22) = [2 1 1 1 0 1 0 1 0 0 n];
work = [zeros(3 * n, 1); 4 * ones(n, 1); 8 * ones(n, 1)];
in = {0.5, -1.25, 3, 0, 0, 0, 0.75, 0, 0, [0.1; 0.2], [-0.3; 0.4], 0.5, -0.6, 0, state, work};
end
