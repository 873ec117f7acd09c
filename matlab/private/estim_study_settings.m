function [key, names] = estim_study_settings(plan)
%ESTIM_STUDY_SETTINGS  What makes two study plans the same study, to compare them.
%   [KEY, NAMES] = ESTIM_STUDY_SETTINGS(PLAN) is the struct of the settings that decide a
%   run's bits (system, estimators, widths, arithmetics, runs, samples, seed, the settings
%   of estim_setup, monitor), and NAMES the setting of ESTIM_STUDY that each field of KEY
%   comes from, for messages. A data function compares by its text, since handles made in
%   different sessions are not equal; the array sets and the seeds of the runs follow from
%   these and are left out.
fields = {'system', 'system'; 'estimators', 'estimators'; 'widths', 'widths'; 'arithmetics', 'arithmetics'; ...
          'runs', 'runs'; 'samples', 'samples'; 'seed', 'seed'; 'setup', 'lambda and the settings of estim_setup'; ...
          'monitor', 'monitor'};
key = struct();
for k = 1:size(fields, 1)
    if isfield(plan, fields{k, 1})
        key.(fields{k, 1}) = plan.(fields{k, 1});
    else
        key.(fields{k, 1}) = [];
    end
end
if isa(key.system, 'function_handle')
    key.system = func2str(key.system);
end
names = fields(:, 2).';
end
