function a = estim_a_setup(mode, lambda)
%ESTIM_A_SETUP The 25 arrays of an estim_a call for the regressor y(t); u(t-1), u(t-2); y(t-1), y(t-2).
%   A = ESTIM_A_SETUP(MODE, LAMBDA) returns a 1x25 cell array: one input and one output channel,
%   lines of zeros, clip levels 8 (outputs) and 1 (inputs), widths 12 to 14, prior theta = 0,
%   U = I, D = (1, 1024, 1024, 1024, 1024), forgetting mode MODE with factor LAMBDA.
if nargin < 1, mode = 0; end
if nargin < 2, lambda = 1; end
n = 5;
a = cell(1, 25);
a{1} = 0; a{2} = 0; a{3} = zeros(0, 1);      % u_new, y_new, w_new
a{4} = 0; a{5} = 0;                          % prior_error, posterior_error
a{6} = 0; a{7} = 0; a{8} = zeros(0, 1); a{9} = 0;
a{10} = zeros(3, 1);                         % u_line: u_delay + u_lags blocks
a{11} = zeros(3, 1);                         % y_line: 1 + y_lags blocks
a{12} = zeros(0, 1); a{13} = zeros(0, 1);
a{14} = zeros(n, 1);                         % theta
a{15} = [1; 1024 * ones(n - 1, 1)];          % ud_diag
a{16} = zeros(n * (n - 1) / 2, 1);           % ud_upper
a{17} = 0; a{18} = 0; a{19} = lambda;        % noise_variance, sample_count, lambda
a{20} = 0.95; a{21} = 100; a{22} = 0; a{23} = 0;  % lambda_min, forgetting_scale, zeta, zeta_threshold
% channels 1 1 0; lines u 3/0, y 3/0, w 0/0, e 0/0; lags 2 2 0 0; delay 1; grouped; no
% differencing; N = 5; factor_length 10; forgetting_mode
a{24} = [1 1 0 3 0 3 0 0 0 0 0 2 2 0 0 1 0 0 0 0 0 n n * (n - 1) / 2 mode]';
work = zeros(n, 8);
work(:, 4) = [8; 1; 1; 8; 8];                % scales
work(:, 5) = [14; 12; 13; 12; 14];           % widths
a{25} = work;
end
