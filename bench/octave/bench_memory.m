function bench_memory(name, samples)
%BENCH_MEMORY  Peak memory of a whole record against the arrays it returns.
%   BENCH_MEMORY() runs each case below in an Octave process of its own (so that no memory
%   freed by an earlier case is counted or reused) on a record of 10^6 samples of estim_a at
%   n = 8, and prints CSV lines
%     case,returned_mb,peak_mb,peak_over_returned
%   returned: the bytes of the outputs kept (the histories and the array set); peak: the
%   largest resident size during the call over the resident size just before it (VmHWM,
%   reset through /proc/self/clear_refs, against VmRSS). Linux only. BENCH_MEMORY(CASE,
%   SAMPLES) runs one case in this process. Needs build/mex and matlab/ on the path.
cases = {'entry_every_history', 'entry_theta', 'estim_run_every_history', 'estim_run_parameters', ...
         'estim_run_parameters_prior_error'};
if nargin < 2
    samples = 1e6;
end
if nargin < 1 || isempty(name)
    printf('case,returned_mb,peak_mb,peak_over_returned\n');
    paths = sprintf('addpath(''%s''); addpath(''%s''); addpath(''%s'');', fileparts(which('estim_a_run')), ...
                    fileparts(which('estim_run')), fileparts(mfilename('fullpath')));
    for k = 1:numel(cases)
        [status, text] = system(sprintf('octave-cli --no-gui --norc --quiet --eval "%s bench_memory(''%s'', %d);"', ...
                                        paths, cases{k}, samples));
        line = regexp(text, [cases{k} ',[^\n]*'], 'match', 'once');
        if status ~= 0 || isempty(line)
            error('bench_memory: case %s failed: %s', cases{k}, text);
        end
        printf('%s\n', line);
    end
    return
end
[c, cfg] = estim_setup('estim_a', 'u_lags', 4, 'y_lags', 3, 'scale', 4, 'width', 12);  % N = 8
u = sin(0.001 * (1:samples)') + cos(0.0037 * (1:samples)');
y = filter([0 0.5 0.25], [1 -0.6], u);
w = zeros(samples, 0);
K = numel(c);
before = start_peak();
switch name
    case 'entry_every_history'
        out = cell(1, K + 8);
        [out{:}] = estim_a_run(samples, c{:}, u, y, w);
    case 'entry_theta'
        out = cell(1, K + 8);
        [out{:}] = estim_a_run(samples, c{:}, u, y, w, 'histories', 1);
    case 'estim_run_every_history'
        [h, c2] = estim_run('estim_a', c, u, y, w);
        out = {h, c2};
    case 'estim_run_parameters'
        [h, c2] = estim_run('estim_a', c, u, y, w, 'histories', {'parameters'});
        out = {h, c2};
    case 'estim_run_parameters_prior_error'
        [h, c2] = estim_run('estim_a', c, u, y, w, 'histories', {'parameters', 'prior_error'});
        out = {h, c2};
end
peak = status_kb('VmHWM') - before;
info = whos('out');
returned = info.bytes / 1024;
printf('%s,%.1f,%.1f,%.2f\n', name, returned / 1024, peak / 1024, peak / returned);
end

function before = start_peak()
% Resets the peak resident size to the size now and returns that size (kB).
f = fopen('/proc/self/clear_refs', 'w');
fprintf(f, '5');
fclose(f);
before = status_kb('VmRSS');
end

function v = status_kb(field)
text = fileread('/proc/self/status');
v = sscanf(regexp(text, [field ':\s*\d+'], 'match', 'once'), [field ': %f']);
end
