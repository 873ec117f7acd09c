function s = estim_duration_text(seconds)
%ESTIM_DURATION_TEXT  A duration for a progress line: '12.3 s', '4 min 05 s', '2 h 10 min'.
%   The form of every progress line of the helpers.
if seconds < 60
    s = sprintf('%.1f s', seconds);
elseif seconds < 3600
    s = sprintf('%d min %02d s', floor(seconds / 60), round(mod(seconds, 60)));
else
    s = sprintf('%d h %02d min', floor(seconds / 3600), round(mod(seconds, 3600) / 60));
end
end
