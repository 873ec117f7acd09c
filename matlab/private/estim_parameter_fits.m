function ok = estim_parameter_fits(p, value)
%ESTIM_PARAMETER_FITS  True when every element of VALUE is a whole number in P.min .. P.max.
%   P is a parameter of an arithmetic (ESTIM_ARITHMETICS); VALUE a nonempty real number array.
ok = isnumeric(value) && isreal(value) && ~isempty(value) && all(isfinite(value(:))) && ...
     all(value(:) == fix(value(:))) && all(value(:) >= p.min) && all(value(:) <= p.max);
end
