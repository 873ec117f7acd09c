function [names, entry] = estim_history_names()
%ESTIM_HISTORY_NAMES  The histories of ESTIM_RUN and those of the batch entries.
%   ENTRY holds the batch entries' histories in output order (NAME_run('layout')). NAMES holds
%   those of ESTIM_RUN's HIST: the entry's as they come, but for codes and raw, which make the
%   regressor; last the parameters, which come from theta.
L = estim_layout();
entry = L.histories;
names = [entry(~ismember(entry, {'codes', 'raw'})), {'regressor', 'parameters'}];
end
