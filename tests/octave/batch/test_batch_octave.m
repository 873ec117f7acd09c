% The batch entries estim_a_run, estim_b_run and estim_c_run in Octave: every array and history
% bit for bit against one plug-in call per sample, across layouts, forgetting modes and extraction
% periods, on a clean record and on one with NaN and Inf samples; estim_run gives the same record
% on both paths, in one batch call or in pieces, with the units of its entries, and keeps the
% histories asked for; a long record's histories are the host's arrays; bad T and signals are
% refused by name.

here = fileparts(mfilename('fullpath'));
addpath(fullfile(here, '..', 'matlab'));   % arx_record

[u0, y0] = arx_record(300, 0.05, 7);
w0 = 0.5 * sin(0.1 * (1:300)');
% The quantizer takes a NaN as 0 and clips an infinity; estim_run says so, which is not tested here.
[u1, y1, w1] = deal(u0, y0, w0);
u1([7 41]) = [NaN Inf];
y1([9 23 40]) = [Inf NaN -Inf];
w1([12 13]) = [NaN -Inf];
records = {u0, y0, w0, ''; u1, y1, w1, ' on NaN and Inf samples'};
warning('off', 'estim:run:nonFinite');
cases = {
  'estim_a', {'forgetting_mode', 'computed'}
  'estim_a', {'forgetting_mode', 'directional', 'lambda', 0.98, 'layout', 'interleaved'}
  'estim_a', {'forgetting_mode', 'exponential', 'nw', 1, 'w_lags', 1, 'e_lags', 1, 'difference', [1 0 1 1]}
  'estim_b', {'extract_period', 1, 'u_scale', 0}
  'estim_b', {'extract_period', 3, 'extract_countdown', 2, 'layout', 'interleaved', 'prior_weight', 0}
  'estim_b', {'extract_period', 0, 'nw', 1, 'w_lags', 2, 'y_difference', 1}
  'estim_c', {'extract_period', 1, 'e_lags', 1}
  'estim_c', {'extract_period', 4, 'extract_countdown', 3, 'layout', 'interleaved', 'error_select', 1, 'e_lags', 1}
  'estim_c', {'extract_period', 0, 'nw', 1, 'w_lags', 1}
};
flat = @(cc) cell2mat(cellfun(@(x) x(:), cc(:), 'UniformOutput', false));
for k = 1:rows(cases)
 for rec = 1:rows(records)
  [u, y, w] = deal(records{rec, 1:3});
  name = cases{k, 1};
  settings = [{'u_lags', 2, 'y_lags', 2, 'y_scale', 10, 'width', 12}, cases{k, 2}];
  [c0, cfg] = estim_setup(name, settings{:});
  what = sprintf('%s with %s%s', name, strjoin(cellfun(@num2str, cases{k, 2}, 'UniformOutput', false), ' '), ...
                 records{rec, 4});
  ws = w(:, ones(1, cfg.nw));

  % One call per sample, written out as a script would.
  c = c0;
  N = cfg.N;
  work_arg = find(strcmp(estim_names(name), 'RegressorWork'));
  theta = zeros(300, N - 1);
  codes = zeros(300, N);
  for t = 1:300
    c{1}(1) = u(t);  c{2}(1) = y(t);  c{3}(1:cfg.nw) = ws(t, :);
    [c{:}] = feval(name, c{:});
    th = c{14};  theta(t, :) = th(1:N - 1);
    work = c{work_arg};  codes(t, :) = work(N + 1:2 * N);
  end
  K = numel(c0);
  out = cell(1, K + 8);
  [out{:}] = feval([name '_run'], 300, c0{:}, u, y, ws);
  if ~bits_equal(flat(out(1:K)), flat(c))
    error('%s: the array set after the batch differs from the per-sample loop', what);
  end
  if ~bits_equal(out{K + 1}, theta) || ~bits_equal(out{K + 7}, codes)
    error('%s: the theta or codes history differs from the per-sample loop', what);
  end

  % Through the batch entry in one call, and in calls of 7 samples (across the extraction
  % periods) each going on from the array set the one before left.
  [h1, c1] = estim_run(name, c0, u, y, ws, 'batch', false);
  for piece = {[], 7}
    [h2, c2] = estim_run(name, c0, u, y, ws, 'piece', piece{1});
    if ~bits_equal(flat(c1), flat(c2))
      error('%s: estim_run gives another array set through the batch entry (piece %s)', what, mat2str(piece{1}));
    end
    if ~isequal(h1.clipped, h2.clipped)
      error('%s: estim_run counts other clipping through the batch entry (piece %s)', what, mat2str(piece{1}));
    end
    f = setdiff(fieldnames(h1), {'clipped'});
    for j = 1:numel(f)
      if ~bits_equal(h1.(f{j}), h2.(f{j}))
        error('%s: estim_run history %s differs through the batch entry (piece %s)', what, f{j}, mat2str(piece{1}));
      end
    end
  end
  % 'histories' keeps only the histories named, with the same bits, on either path (the
  % regressor needs the raw values of the entries passed through, as u is with u_scale 0).
  for kept = {{'parameters', 'regressor'}, {'prior_error'}}
    for batch = [true false]
      h3 = estim_run(name, c0, u, y, ws, 'histories', kept{1}, 'batch', batch);
      if ~isequal(sort(setdiff(fieldnames(h3), {'unit', 'widths', 'clipped'})), sort(kept{1}(:)))
        error('%s: ''histories'', {%s} returned %s', what, strjoin(kept{1}, ', '), strjoin(fieldnames(h3).', ', '));
      end
      for j = 1:numel(kept{1})
        if ~bits_equal(h3.(kept{1}{j}), h1.(kept{1}{j}))
          error('%s: history %s differs when only some are kept', what, kept{1}{j});
        end
      end
    end
  end
  % One scaled unit of each entry in signal units: the entry's scale, times output 1's for a
  % residual entry (a passed-through entry counts 1).
  work = c0{work_arg};
  scales = work(3 * N + 1:4 * N);
  unit = scales(:);
  unit(unit <= 0) = 1;
  e = estim_entries(c0{strcmp(estim_names(name), 'StateVector')});
  is_e = strcmp(e.source(1:min(end, N)), 'e');
  unit(is_e) = unit(is_e) * unit(1);
  if ~bits_equal(h2.unit, unit)
    error('%s: estim_run gives other units of the entries', what);
  end
 end
end

% A long record's histories are made by the host's zeros (so that Octave does not copy them on
% return): they hold the record's rows, and each is an array of its own.
T = 70000;
[ul, yl] = arx_record(T, 0.05, 3);
c = estim_setup('estim_b', 'u_lags', 2, 'y_lags', 2, 'extract_period', 1);
K = numel(c);
long = cell(1, K + 8);
short = cell(1, K + 8);
[long{:}] = estim_b_run(T, c{:}, ul, yl, []);
[short{:}] = estim_b_run(300, c{:}, ul(1:300), yl(1:300), []);
for h = 1:8
  if ~bits_equal(long{K + h}(1:300, :), short{K + h})
    error('history %d of a long record differs from the same rows of a short one', h);
  end
end
posterior = long{K + 3}(1);
long{K + 2}(1) = posterior + 1;
if ~bits_equal(long{K + 3}(1), posterior) || any(zeros(3, 1) ~= 0)
  error('the histories of a long record share their memory with another array');
end

% Refused calls name the argument by its place in the batch call.
[u, y, w] = deal(u0, y0, w0);
c = estim_setup('estim_a');
K = numel(c);
refusals = {
  {2.5, c{:}, u, y, []},          'argument 1 (T) is 2.5'
  {300, c{:}, u(1:299), y, []},   'argument 27 (u) is 299 x 1; expected samples by channels, T x u_channels = 300 x 1'
  {300, c{:}, u, [y y], []},      'argument 28 (y) is 300 x 2'
  {300, c{:}, u, y, w},           'argument 29 (w) is 300 x 1; expected an empty array'
  {300, c{1:end - 1}, u, y, []},  'expected 29 input arguments'
};
for k = 1:rows(refusals)
  args = refusals{k, 1};
  try
    out = cell(1, K);
    [out{:}] = estim_a_run(args{:});
    error('estim_a_run accepted a call that should fail with: %s', refusals{k, 2});
  catch err
    if isempty(strfind(err.message, refusals{k, 2}))
      error('expected an error with "%s", got "%s"', refusals{k, 2}, err.message);
    end
    if ~strcmp(err.identifier, 'estim_a_run:argument')
      error('expected the identifier estim_a_run:argument, got "%s"', err.identifier);
    end
  end
end
