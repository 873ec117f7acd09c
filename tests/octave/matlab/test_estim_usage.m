% The helpers as a new user calls them: usage errors that name what is missing or wrong, text
% given as string scalars and in any case, the forgetting factor that the word grid runs, and
% warnings where a record or an array set holds a value that runs without a word otherwise.
function test_estim_usage()
  usage_errors();
  text_in_any_form();
  effective_forgetting_factor();
  warnings_that_were_silent();
  progress_in_a_script_run();
end

function usage_errors()
  c = estim_setup('estim_a');
  c3 = estim_setup('estim_b', 'nw', 1, 'w_lags', 1);
  y = filter([0 1 0.5], [1 -1.5 0.7], sin(0.3 * (1:60).'));
  u = sin(0.3 * (1:60).');
  refused = {
    % call, identifier, text the message must contain
    @() estim_setup(), 'estim:setup:name', 'plug-in name';
    @() estim_setup('estim_a', 'width', 12.5), 'estim:setup:width', 'not a whole number';
    @() estim_setup('estim_a', 3, 2), 'estim:setup:pairs', 'setting name';
    @() estim_run('estim_a', c), 'estim:run:arguments', 'estim_run(name, c, u, y, w)';
    @() estim_run('estim_b', c3, u, y), 'estim:run:signal', 'w must be';
    @() estim_run('estim_a', c, u, y(1:59).'), 'estim:run:signal', 'u must be samples-by-channels, 59';
    @() estim_run('estim_a', estim_setup('estim_a', 'ny', 2), u, y), 'estim:run:signal', 'y must be';
    @() estim_run('estim_a', c, u, y, [], 'speed', 2), 'estim:run:option', 'argument 6';
    @() estim_entries([1 2 3]), 'estim:entries:stateVector', 'StateVector';
    @() estim_entries(), 'estim:entries:stateVector', 'StateVector';
    @() estim_names(), 'estim:names:plugin', 'plug-in name';
    @() estim_names(7), 'estim:names:plugin', 'text';
    @() estim_names('estim_d'), 'estim:names:plugin', '''estim_a'', ''estim_b'' or ''estim_c''';
    @() estim_demo('equal_width', 'yes'), 'estim:demo:equalWidth', 'true or false';
  };
  for k = 1:size(refused, 1)
    try
      refused{k, 1}();
      error('test:usage', 'case %d (%s) was not refused', k, func2str(refused{k, 1}));
    catch err
      assert(strcmp(err.identifier, refused{k, 2}) && ~isempty(strfind(err.message, refused{k, 3})), ...
             'case %d: expected %s with "%s", got %s: %s', k, refused{k, 2}, refused{k, 3}, ...
             err.identifier, err.message);
    end
  end
  % w left out without auxiliary channels, and y as a row: the same run as the full call.
  full = estim_run('estim_a', c, u, y, []);
  short = estim_run('estim_a', c, u.', y.');
  assert(bits_equal(full.theta, short.theta), 'estim_run without w, y as a row, gives other bits');
  options = estim_run('estim_a', c, u, y, 'batch', false);
  assert(bits_equal(full.theta, options.theta), 'estim_run(name, c, u, y, option, value) gives other bits');
end

function text_in_any_form()
  addpath(fullfile(fileparts(mfilename('fullpath')), 'string_scalar'));
  cleanup = onCleanup(@() rmpath(fullfile(fileparts(mfilename('fullpath')), 'string_scalar')));
  plain = estim_setup('estim_a', 'u_lags', 3, 'layout', 'interleaved', 'forgetting_mode', 'computed');
  forms = {
    {string('estim_a'), string('u_lags'), 3, string('layout'), string('interleaved'), ...
     string('forgetting_mode'), string('computed')};
    {'ESTIM_A', 'U_Lags', 3, 'Layout', 'INTERLEAVED', 'Forgetting_Mode', 'Computed'};
    {string('Estim_A'), 'u_lags', 3, string('layout'), 'Interleaved', 'forgetting_mode', string('COMPUTED')};
  };
  for k = 1:numel(forms)
    c = estim_setup(forms{k}{:});
    assert(isequal(c, plain), 'form %d of the settings gives another array set', k);
  end
  % The name reaches [name '_run'] as char: the batch entry is taken and gives the loop's bits.
  u = sin(0.2 * (1:50).');
  y = filter([0 1], [1 -0.5], u);
  loop = estim_run('estim_a', plain, u, y, [], 'batch', false);
  named = estim_run(string('ESTIM_A'), plain, u, y, string('Batch'), string('auto'), 'PROGRESS', false);
  assert(bits_equal(loop.theta, named.theta), 'estim_run with string scalars gives other bits');
  s = estim_to_struct(string('Estim_A'), plain);
  assert(isequal(estim_from_struct('ESTIM_A', s), plain), 'the struct views do not take the name in any form');
  evalc('r = estim_demo(string(''Figure''), string(''''), ''SAMPLES'', 200, string(''widths''), 14);');
  assert(isequal(r.widths, 14), 'estim_demo does not take its settings in any form');
  [~, ~, ~, name] = estim_names(string('ESTIM_B'));
  assert(ischar(name) && strcmp(name, 'estim_b'), 'estim_names does not give the name as char');
end

function effective_forgetting_factor()
  % requested, runs as (to 5 decimals)
  cases = [0.99 0.98990; 0.995 0.99527; 0.999 0.99932; 0.9995 0.99932; 1 1];
  for k = 1:size(cases, 1)
    [c, cfg] = estim_setup('estim_b', 'lambda', cases(k, 1));
    assert(cfg.lambda == cases(k, 1), 'cfg.lambda is no longer the requested value');
    assert(abs(cfg.lambda_effective - cases(k, 2)) < 5e-6, 'lambda %g runs as %.6f, not %.5f', ...
           cases(k, 1), cfg.lambda_effective, cases(k, 2));
    [c{:}] = estim_b(c{:});
    s = estim_to_struct('estim_b', c);
    assert(bits_equal(s.lambda, cfg.lambda_effective), 'lambda %g: the plug-in carries %.17g, cfg says %.17g', ...
           cases(k, 1), s.lambda, cfg.lambda_effective);
  end
  text = help('estim_setup');
  assert(~isempty(strfind(text, 'lambda_effective')), 'help estim_setup does not tell of lambda_effective');
end

function warnings_that_were_silent()
  c = estim_setup('estim_a');
  u = sin(0.3 * (1:40).');
  y = filter([0 1 0.5], [1 -1.5 0.7], u);
  u([12 30]) = [NaN Inf];
  y(9) = -Inf;
  % The record also clips, which its own warning says (test_run_clipped): not this one's concern.
  was = warning('query', 'estim:run:clipped');
  warning('off', 'estim:run:clipped');
  for batch = [true false]
    said = evalc('h = estim_run(''estim_a'', c, u, y, [], ''batch'', batch);');
    assert(numel(strfind(said, 'is the first with')) == 1, 'estim_run (batch %d) warned %d times:\n%s', batch, ...
           numel(strfind(said, 'is the first with')), said);
    assert(~isempty(strfind(said, 'sample 9')) && ~isempty(strfind(said, 'y(9, 1)')), ...
           'the warning does not name the first sample:\n%s', said);
    assert(h.regressor(13, 2) == 0 && h.regressor(9, 1) == -1, 'NaN did not enter as 0, -Inf not as -scale');
  end
  [~, id] = lastwarn();
  warning(was.state, 'estim:run:clipped');
  assert(strcmp(id, 'estim:run:nonFinite'), 'the warning has the identifier %s', id);

  s = estim_to_struct('estim_a', c);
  for lambda = [NaN, 1.5, 0, -0.2]
    s.lambda = lambda;
    said = evalc('estim_from_struct(''estim_a'', s);');
    assert(~isempty(strfind(said, 'not a forgetting factor')), 'lambda = %g set in the struct ran without a warning', lambda);
  end
  s.lambda = 0.99;
  said = evalc('estim_from_struct(''estim_a'', s);');
  assert(isempty(said), 'a valid lambda raised: %s', said);
end

function progress_in_a_script_run()
  % 'auto' shows no progress in `octave-cli FILE`, where nobody watches (argv() is empty in
  % there); true shows it with the time elapsed and left.
  script = [tempname() '.m'];
  cleanup = onCleanup(@() delete(script));
  fid = fopen(script, 'w');
  fprintf(fid, 'addpath(''%s''); addpath(''%s'');\n', fileparts(which('estim_setup')), fileparts(which('estim_a')));
  fprintf(fid, 'c = estim_setup(''estim_a''); u = sin(0.01 * (1:20001).''); y = 0.5 * u;\n');
  fprintf(fid, 'estim_run(''estim_a'', c, u, y, [], ''batch'', false);\n');
  fprintf(fid, 'estim_run(''estim_a'', c, u(1:100), y(1:100), [], ''batch'', false, ''progress'', true);\n');
  fclose(fid);
  octave = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  [status, out] = system(sprintf('''%s'' --no-gui --norc --quiet ''%s'' 2>&1', octave, script));
  assert(status == 0, 'the script failed:\n%s', out);
  lines = regexp(out, 'estim_a: +\d+%[^\n]*', 'match');
  assert(numel(lines) == 10, 'expected the ten progress lines of the second run only, got:\n%s', out);
  assert(all(~cellfun(@isempty, regexp(lines(1:end - 1), 'of 100 samples\), .* elapsed, about .* left'))) && ...
         ~isempty(regexp(lines{end}, '100% \(100 of 100 samples\), done in [0-9.]+ s$', 'once')), ...
         'progress without the time elapsed and left:\n%s', out);
end
