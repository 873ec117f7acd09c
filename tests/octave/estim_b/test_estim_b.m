% estim_b.mex in Octave: count error, too few arrays, inputs left alone, the same bits as the
% in-process harness, and convergence on a simulated ARX system.
1;

% The 31 arrays for y(t); u(t), u(t-1); y(t-1), y(t-2): n = 5, the data vector is
% u(t), u(t-1), y(t-1), y(t-2), y(t) and theta estimates b0, b1, a1, a2.
function a = arx_arrays(lambda)
  n = 5;
  a = cell(1, 31);
  [a{1:9}] = deal(0);
  a{10} = zeros(2, 1);       % u_line: u_lags blocks
  a{11} = zeros(3, 1);       % y_line: 1 + y_lags blocks
  a{12} = 0;
  a{13} = 0;
  a{14} = zeros(n, 1);       % theta
  a{15} = 0;                 % noise_variance
  a{16} = 0;                 % sample_count
  a{17} = lambda;
  a{18} = zeros(n, n);       % scaled_factor
  a{19} = 2^-7 * ones(n, 1); % diag: every pivot starts filled
  [a{20:22}] = deal(zeros(n, 1));  % data_vector, pivot_row, inv_row_weight
  % channels; lengths and positions of u, y, w, e; lags u, y, w, e; u_delay; interleave;
  % differencing; regressor_length; extract_period, extract_countdown
  a{23} = [1 1 1, 2 0 3 0 1 0 1 0, 2 2 0 0, 0, 0, 0 0 0 0, n, 1 1]';
  % blocks raw, codes, normalized, scales (inputs clipped at 2, outputs at 8), widths
  a{24} = [zeros(n, 3), [8 2 2 8 8]', [12 13 14 13 12]'];
  a{25} = 0;                 % spare scalar
  a{26} = zeros(n, n);       % factor
  [a{27:31}] = deal(zeros(n, 1));  % spare vector, rot_s, rot_c, work_row, row_weight
end

function a = call_estim_b(a)
  [a{1:31}] = estim_b(a{:});
end

function call_one_output_short(a)
  [o{1:30}] = estim_b(a{:});
end

function call_short(a)
  [o{1:30}] = estim_b(a{1:30});
end

% y(t) = 0.8 u(t) + 0.3 u(t-1) + 1.2 y(t-1) - 0.5 y(t-2) + noise, u uniform in [-1, 1].
function [u, y] = arx_signal(count)
  rand('seed', 7);
  randn('seed', 11);
  u = 2 * rand(count, 1) - 1;
  e = 0.02 * randn(count, 1);
  y = zeros(count, 1);
  for t = 1:count
    y(t) = 0.8 * u(t) + e(t);
    if t > 1, y(t) = y(t) + 0.3 * u(t - 1) + 1.2 * y(t - 1); end
    if t > 2, y(t) = y(t) - 0.5 * y(t - 2); end
  end
end

tool = fullfile(getenv('ESTIM_BUILD_DIR'), 'tests', 'estim_b', 'estim_b_harness_tool');
a = arx_arrays(0.99);

% The count error, and too few arrays refused with a message rather than a crash.
expect_error(@() call_one_output_short(a), 'Define same output arguments as input arg.');
expect_error(@() call_short(a), 'estim_b: expected 31 input arrays, got 30', 'estim_b:argument');
bad = a;
bad{23}([12 13 22]) = [0 0 1];  % no lags: the output sample alone
expect_error(@() call_estim_b(bad), 'argument 23 (StateVector) element 21 (regressor_length) = 1 is less than 2');
bad = a;
bad{26} = zeros(4, 4);
expect_error(@() call_estim_b(bad), 'argument 26 (factor) has 16 elements', 'estim_b:argument');

% A run of steps, each MEX call against the harness bit for bit; the inputs stay as they were.
[u, y] = arx_signal(400);
for t = 1:400
  a{1} = u(t);
  a{2} = y(t);
  before = a;
  out = call_estim_b(a);
  for k = 1:31
    if ~bits_equal(a{k}, before{k})
      error('step %d: input %d changed by the call', t, k);
    end
  end
  if t <= 5 || mod(t, 100) == 0
    expected = run_harness_tool(tool, a);
    for k = 1:31
      if ~bits_equal(out{k}, expected{k})
        error('step %d: output %d differs from the harness', t, k);
      end
    end
  end
  a = out;
end

% theta in normalized units: the input coefficients carry the ratio of the clip levels, 2 / 8.
theta = a{14}(1:4)';
expected_theta = [0.8 / 4, 0.3 / 4, 1.2, -0.5];
if any(abs(theta - expected_theta) > 0.05)
  error('theta %s does not approach %s', mat2str(theta, 4), mat2str(expected_theta, 4));
end
% The a posteriori error is about the quantized noise: 0.02 / 8 in normalized units.
if abs(a{5}(1)) > 0.02
  error('posterior error %g is not down at the noise level', a{5}(1));
end
printf('estim_b in Octave: theta %s after 400 steps\n', mat2str(theta, 4));
