% The object's Clipped: the quantizer's clipping over the object's life, whatever path its
% steps take (one call per sample, a record through the batch entry, another arithmetic,
% adaptation off), the same counts as estim_run's on the record; one warning
% estim:arx:clipped until reset, which starts the count anew; read-only.
function test_arx_clipped()
  T = 80;
  t = (1:T).';
  u = 0.5 * sin(t / 3);
  y = 0.5 * cos(t / 5);
  y([4 30 31 70]) = [2 -1.5 1.25 4];   % four clipped at the default scale 1
  c = estim_setup('estim_a', 'u_lags', 2, 'y_lags', 2);
  quiet = warning('off', 'estim:run:clipped');
  h = estim_run('estim_a', c, u, y, []);
  warning(quiet);
  assert(h.clipped.y.count == 4, 'the record clips %d samples of y, not 4', h.clipped.y.count);

  ways = {
    % settings, steps of the first part one by one (the rest as one record), why
    {},                           10, 'calls per sample, then the batch entry'
    {},                           T,  'calls per sample only'
    {'Arithmetic', 'double'},     10, 'another arithmetic, per sample through estim_run'
    {'EnableAdaptation', false},  10, 'adaptation off: the signals still pass the quantizer'
  };
  for k = 1:size(ways, 1)
    obj = estim_arx('estim_a', [2 2 1], ways{k, 1}{:});
    first = ways{k, 2};
    said = '';
    for s = 1:first
      said = [said, evalc('step(obj, y(s), u(s));')]; %#ok<AGROW>
    end
    said = [said, evalc('step(obj, y(first + 1:T), u(first + 1:T));')]; %#ok<AGROW>
    [~, id] = lastwarn();
    assert(numel(strfind(said, 'clipped samples')) == 1 && strcmp(id, 'estim:arx:clipped'), ...
           '%s: not one warning estim:arx:clipped:\n%s', ways{k, 3}, said);
    assert(~isempty(strfind(said, 'y clipped in 1 of 4 samples')) && ~isempty(strfind(said, 'a scale of 2 holds it')), ...
           '%s: the warning is not that of the first clipped sample:\n%s', ways{k, 3}, said);
    assert(isequal(obj.Clipped, h.clipped), '%s: Clipped differs from estim_run''s count', ways{k, 3});
  end

  % reset: the count from the start, and the next clipping warns again.
  reset(obj);
  assert(all(obj.Clipped.y.count == 0 & obj.Clipped.y.samples == 0), 'reset kept the count');
  said = evalc('step(obj, y, u);');
  assert(numel(strfind(said, 'clipped samples')) == 1, 'no warning after reset:\n%s', said);
  expect_error(@() set_clipped(obj), 'Clipped', 'estim:arx:readOnly');

  calm = estim_arx('estim_a', [2 2 1], 'OutputScale', 5);
  lastwarn('');
  said = evalc('step(calm, y, u);');
  assert(isempty(said) && isempty(lastwarn()) && calm.Clipped.y.count == 0, 'an object that did not clip: %s', said);
end

function set_clipped(obj)
obj.Clipped = [];
end
