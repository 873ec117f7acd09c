% The quantizer's clipping as estim_run counts and tells it: a record with a known number of
% clipped samples per signal and channel (a dead time, a differenced signal, an entry passed
% through, a sample at the scale exactly) is counted exactly by every estimator on both paths
% and in pieces, each sample once even across runs; the run warns once with the figures, the
% monitor's report says them, and a record that does not clip is silent.
function test_run_clipped()
  [c0, u, y, w] = clipping_fixture();
  T = size(y, 1);
  for name = {'estim_a', 'estim_b', 'estim_c'}
    c = clipping_fixture(name{1});
    for how = {{'batch', false}, {'batch', true}, {'piece', 7}}
      what = sprintf('%s, %s %s', name{1}, how{1}{1}, mat2str(how{1}{2}));
      said = evalc('[h, c_after] = estim_run(name{1}, c, u, y, w, how{1}{:});');
      [~, id] = lastwarn();
      assert(strcmp(id, 'estim:run:clipped') && numel(strfind(said, 'clipped samples')) == 1, ...
             '%s: not one warning estim:run:clipped:\n%s', what, said);
      expect_counts(h.clipped, T, what);
      for text = {'u channel 1 clipped in 1 of 60 samples', 'y clipped in 3 of 60 samples (5 %)', ...
                  'largest |y| 3 at scale 1; a scale of 3 holds it', 'w clipped in 2 of 60 samples', ...
                  'largest |w| 3.5 at scale 1'}
        assert(~isempty(strfind(said, text{1})), '%s: the warning lacks "%s":\n%s', what, text{1}, said);
      end
      assert(isempty(strfind(said, 'u channel 2')), '%s: the entry passed through was said to clip', what);
      % The next run takes u(59) at its first step, through the dead time of 2: counted there.
      quiet = warning('off', 'estim:run:clipped');
      later = estim_run(name{1}, c_after, zeros(5, 2), zeros(5, 1), repmat(w(end), 5, 1), how{1}{:});
      warning(quiet);
      assert(isequal(later.clipped.u.count, [1 0]) && later.clipped.u.largest(1) == 4 && ...
             later.clipped.u.scale_needed(1) == 4 && ~any(later.clipped.w.count), ...
             '%s: the continuation counted u %s, w %s', what, mat2str(later.clipped.u.count), ...
             mat2str(later.clipped.w.count));
    end
  end
  monitor_report_says_it(c0, u, y, w);
  silent_without_clipping(c0, u, y, w);
end

function [c, u, y, w] = clipping_fixture(name)
% Two inputs (dead time 2; the second passed through unscaled), one output, one differenced
% auxiliary input, all at scale 1 but u(:, 1) at 2.
if nargin < 1
  name = 'estim_a';
end
T = 60;
t = (1:T).';
c = estim_setup(name, 'nu', 2, 'nw', 1, 'u_lags', 2, 'y_lags', 2, 'w_lags', 1, 'u_delay', 2, ...
                'w_difference', 1, 'u_scale', [2 0], 'y_scale', 1, 'w_scale', 1, 'width', 14);
u = [0.5 * sin(t / 3), 100 * cos(t / 7)];
u(10, 1) = 2.5;   % enters at step 12: clips
u(59, 1) = -4;    % enters at step 61, the next run's first
y = 0.5 * cos(t / 5);
y([5 17 40]) = [1.5 -3 1.0001];
y(20) = -1;       % at the scale: not clipped
% A ramp far above the scale whose differences are 0.5, but 3.5 at samples 10 and 30.
w = 0.5 * t + 3 * (t >= 10) + 3 * (t >= 30);
end

function expect_counts(cl, T, what)
% The counts of the fixture, worked out by hand.
expected = {
  % signal, entry, count, largest, scale needed
  'u', [2 3], [1 0], [2.5, 100 * max(abs(cos((1:T) / 7)))], 2.5
  'y', 1, 3, 3, 3
  'w', 8, 2, 3.5, 3.5
};
for k = 1:size(expected, 1)
  [s, entry, count, largest, needed] = expected{k, :};
  g = cl.(s);
  assert(isequal(g.entry, entry), '%s: %s counted at entry %s', what, s, mat2str(g.entry));
  assert(isequal(g.count, count) && isequal(g.samples, repmat(T, size(count))), '%s: %s counted %s of %s', ...
         what, s, mat2str(g.count), mat2str(g.samples));
  assert(max(abs(g.share - count / T)) < 1e-15, '%s: %s share %s', what, s, mat2str(g.share));
  assert(max(abs(g.largest - largest)) < 1e-12, '%s: largest |%s| %s', what, s, mat2str(g.largest));
  assert(max(abs(g.scale_needed(1) - needed)) < 1e-12, '%s: %s needs scale %g', what, s, g.scale_needed(1));
end
end

function monitor_report_says_it(c, u, y, w)
quiet = warning('off', 'estim:run:clipped');
h = estim_run('estim_a', c, u, y, w, 'monitor', true);
warning(quiet);
text = estim_monitor_report(h);
assert(~isempty(strfind(text, 'y clipped in 3 of 60 samples')) && ~isempty(strfind(text, 'w clipped in 2')), ...
       'the report does not say the clipping:\n%s', text);
h = estim_run('estim_a', c, u / 4, y / 4, w / 10, 'monitor', true);
text = estim_monitor_report(h);
assert(~isempty(strfind(text, 'no sample of u, y or w clipped')), 'the report of a run that did not clip:\n%s', text);
end

function silent_without_clipping(c, u, y, w)
lastwarn('');
for batch = [true false]
  said = evalc('h = estim_run(''estim_a'', c, u / 4, y / 4, w / 10, ''batch'', batch);');
  assert(isempty(said) && isempty(lastwarn()), 'a run that did not clip warned: %s', said);
  assert(~any([h.clipped.u.count, h.clipped.y.count, h.clipped.w.count]), 'clipping counted without clipping');
end
end
