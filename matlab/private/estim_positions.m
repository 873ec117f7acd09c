function at = estim_positions(names)
%ESTIM_POSITIONS  A struct of the 1-based position of each name of a list: at.(names{k}) = k.
%   For the StateVector fields and the arguments of ESTIM_NAMES: sv(at.regressor_length).
at = cell2struct(num2cell(1:numel(names)), names(:).', 2);
end
