% estim_wordlength over the word bits of fixed and the fraction bits of float, each at one
% quantizer width: the value found meets the target and the one below it does not, every value
% tried runs the format it names (fixed keeps its integer bits, float its exponent), and a
% range outside what the format takes is refused.
function test_wordlength_formats()
  here = fileparts(mfilename('fullpath'));
  addpath(fullfile(here, '..', 'common'));
  settings = {'estimators', {'estim_c', {}}, 'runs', 3, 'samples', 600, 'progress', false, 'workers', 1};
  formats = {
    % vary, range, label of a value v tried, column
    'word_bits', [12 24], @(v) sprintf('fixed<%d,%d> nearest/saturate', v, v - 7), 'fixed<W,W-7> at 14 bits';
    'float_fraction_bits', [4 16], @(v) sprintf('float<e6,m%d>', v), 'float<e6,m> at 14 bits';
  };
  for k = 1:rows(formats)
    [vary, range, label, column] = formats{k, :};
    evalc('w = estim_wordlength(settings{:}, ''target'', 0.02, ''vary'', vary, ''range'', range);');
    assert(isequal(w.arithmetics, {column}) && isfinite(w.value) && w.value > range(1), '%s: %s', vary, w.text);
    below = w.studies{w.values == w.value - 1};
    at = w.studies{w.values == w.value};
    assert(below.summary.error_percent_ci(2) > 2 && at.summary.error_percent_ci(2) <= 2, '%s: %d', vary, w.value);
    for v = 1:numel(w.values)
      assert(isequal(w.studies{v}.arithmetics, {label(w.values(v))}), '%s at %d ran %s', vary, w.values(v), ...
             w.studies{v}.arithmetics{1});
    end
  end
  expect_error(@() estim_wordlength(settings{:}, 'target', 0.02, 'vary', 'word_bits', 'range', [6 12]), ...
               'within [7 32]', 'estim:wordlength:range');
  expect_error(@() estim_wordlength(settings{:}, 'target', 0.02, 'vary', 'float_fraction_bits', 'range', [0 8]), ...
               'within [1 52]', 'estim:wordlength:range');
end
