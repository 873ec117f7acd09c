function [ok, t] = estim_text(x)
%ESTIM_TEXT  A name or text value as a char row: char rows and string scalars are text.
%   [OK, T] = ESTIM_TEXT(X): OK is true when X is a character row (or '') or a string scalar,
%   as MATLAB R2021a and later pass for Name=Value arguments and "double-quoted" text; T is
%   then X as a char row in lower case, since names and text values match whatever their case.
%   [name '_run'] on a string scalar would build a string array, so every helper turns its
%   text into char here first.
ok = false;
t = '';
if ischar(x) && (isempty(x) || isrow(x))
    ok = true;
    t = lower(x);
elseif isa(x, 'string') && isscalar(x)
    ok = true;
    t = lower(char(x));
end
end
