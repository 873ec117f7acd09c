function names = estim_plugins()
%ESTIM_PLUGINS  The names of the estimator plug-ins, in the order the helpers list them.
%   Each has its batch entry NAME_run beside it, which reports the plug-in's arguments and
%   StateVector fields (ESTIM_LAYOUT); a new estimator is one more name here.
names = {'estim_a', 'estim_b', 'estim_c'};
end
