function d = estim_study_describe(x)
%ESTIM_STUDY_DESCRIBE  A value as the study's messages show it: 'text', or its size and class.
[is_text, t] = estim_text(x);
if is_text
    d = ['''' t ''''];
elseif isnumeric(x) || islogical(x)
    d = sprintf('a %s %s', strjoin(arrayfun(@num2str, size(x), 'UniformOutput', false), ' x '), class(x));
else
    d = sprintf('a %s', class(x));
end
end
