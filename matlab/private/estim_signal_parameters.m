function p = estim_signal_parameters(theta, unit)
%ESTIM_SIGNAL_PARAMETERS  Parameter estimates in the units of the signals.
%   P = ESTIM_SIGNAL_PARAMETERS(THETA, UNIT): THETA is T x (N-1), one estimate per row in
%   the scaled units of the quantizer; UNIT the N units of ESTIM_ENTRY_UNITS. Parameter k
%   weighs entry k + 1 to predict entry 1, so it scales by unit(1) / unit(k + 1).
%   THETA may hold R records along dimension 3, UNIT then being N x R, one column each.
p = bsxfun(@times, theta, permute(unit(1, :) ./ unit(2:end, :), [3 1 2]));
end
