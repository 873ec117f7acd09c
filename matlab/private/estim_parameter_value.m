function [ok, value, expected] = estim_parameter_value(p, value)
%ESTIM_PARAMETER_VALUE  A value of parameter P of an arithmetic as the batch entry takes it.
%   P is a parameter of an arithmetic (ESTIM_ARITHMETICS) with its kind: 'integer', a whole
%   number in P.min .. P.max; 'logical', true or false (or 1 or 0); 'choice', one of P.choices
%   by name or by its number among them (from 1), passed on as the name. OK is false for
%   anything else, and EXPECTED says what the parameter takes.
switch p.kind
    case 'choice'
        expected = sprintf('one of ''%s'' (or its number, 1 to %d)', strjoin(p.choices, ''', '''), ...
                           numel(p.choices));
        [is_text, name] = estim_text(value);
        if is_text
            ok = any(strcmp(name, p.choices));
            value = name;
        else
            ok = isscalar(value) && isnumeric(value) && isreal(value) && value == fix(value) && ...
                 value >= 1 && value <= numel(p.choices);
            if ok
                value = p.choices{value};
            end
        end
    case 'logical'
        expected = 'true or false';
        ok = (islogical(value) || isnumeric(value)) && isscalar(value) && isreal(value) && ...
             (value == 0 || value == 1);
        value = double(value);
    otherwise
        expected = sprintf('a whole number from %d to %d', p.min, p.max);
        ok = isscalar(value) && estim_parameter_fits(p, value);
        value = double(value);
end
end
