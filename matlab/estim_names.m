function [args, fields, count, name] = estim_names(name)
%ESTIM_NAMES  Argument names and StateVector field names of a plug-in.
%   [ARGS, FIELDS, K] = ESTIM_NAMES(NAME) for NAME 'estim_a', 'estim_b' or 'estim_c'
%   returns ARGS, a 1xK cell array of the argument names in call order (ARGS{14} is
%   'theta' in all three), FIELDS, a 1x24 or 1x25 cell array of the StateVector field
%   names (FIELDS{k+1} is element k), and K, the number of arrays of one call
%   (25, 31 or 26). The fourth output is NAME as the helpers use it: a char row in lower
%   case (the name may be given as a string scalar and in any case).
%
%   These names are the field names that ESTIM_TO_STRUCT gives the arrays.
%
%   Example:
%     args = estim_names('estim_b');
%     find(strcmp(args, 'StateVector'))   % 23
%
%   See also ESTIM_SETUP, ESTIM_TO_STRUCT, ESTIM_FROM_STRUCT.

common = {'u_new', 'y_new', 'w_new', 'prior_error', 'posterior_error', ...
          'u_prev', 'y_prev', 'w_prev', 'e_prev', ...
          'u_line', 'y_line', 'w_line', 'e_line', 'theta'};
common_fields = {'u_channels', 'y_channels', 'w_channels', ...
                 'u_length', 'u_position', 'y_length', 'y_position', ...
                 'w_length', 'w_position', 'e_length', 'e_position', ...
                 'u_lags', 'y_lags', 'w_lags', 'e_lags', 'u_delay', 'interleave', ...
                 'u_difference', 'y_difference', 'w_difference', 'e_difference', ...
                 'regressor_length'};
if nargin < 1
    error('estim:names:plugin', 'estim_names: give the plug-in name: ''estim_a'', ''estim_b'' or ''estim_c''');
end
[ok, name] = estim_text(name);
if ~ok
    error('estim:names:plugin', 'estim_names: the plug-in name must be text: ''estim_a'', ''estim_b'' or ''estim_c''');
end
switch name
    case 'estim_a'
        args = [common, {'ud_diag', 'ud_upper', 'noise_variance', 'sample_count', ...
                'lambda', 'lambda_min', 'forgetting_scale', 'zeta', 'zeta_threshold', ...
                'StateVector', 'RegressorWork'}];
        fields = [common_fields, {'factor_length', 'forgetting_mode'}];
    case 'estim_b'
        args = [common, {'noise_variance', 'sample_count', 'lambda', 'scaled_factor', ...
                'diag', 'data_vector', 'pivot_row', 'inv_row_weight', 'StateVector', ...
                'RegressorWork', 'spare_scalar', 'factor', 'spare_vector', 'rot_s', ...
                'rot_c', 'work_row', 'row_weight'}];
        fields = [common_fields, {'extract_period', 'extract_countdown'}];
    case 'estim_c'
        args = [common, {'noise_variance', 'sample_count', 'lambda', 'rho', ...
                'data_vector', 'energy', 'rho_comp', 'energy_root', 'residual_root', ...
                'gamma_root', 'StateVector', 'RegressorWork'}];
        fields = [common_fields, {'extract_period', 'extract_countdown', 'error_select'}];
    otherwise
        error('estim:names:plugin', ...
              'estim_names: unknown plug-in ''%s'': expected ''estim_a'', ''estim_b'' or ''estim_c''', name);
end
count = numel(args);
end
