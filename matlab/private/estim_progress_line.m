function estim_progress_line(who, done, total, what, elapsed)
%ESTIM_PROGRESS_LINE  Prints the progress line of the helpers' long runs.
%   ESTIM_PROGRESS_LINE(WHO, DONE, TOTAL, WHAT, ELAPSED) prints, for example,
%   "estim_study:  40% (8 of 20 runs), 12.3 s elapsed, about 18.5 s left", the time left
%   estimated from ELAPSED seconds for DONE of TOTAL; the last line, with all done, says
%   "done in 30.8 s" instead of a time left.
if done >= total
    fprintf('%s: 100%% (%d of %d %s), done in %s\n', who, done, total, what, duration_text(elapsed));
    return
end
fprintf('%s: %3d%% (%d of %d %s), %s elapsed, about %s left\n', who, round(100 * done / total), done, total, ...
        what, duration_text(elapsed), duration_text(elapsed * (total - done) / done));
end

function s = duration_text(seconds)
% '12.3 s', '4 min 05 s', '2 h 10 min'
if seconds < 60
    s = sprintf('%.1f s', seconds);
elseif seconds < 3600
    s = sprintf('%d min %02d s', floor(seconds / 60), round(mod(seconds, 60)));
else
    s = sprintf('%d h %02d min', floor(seconds / 3600), round(mod(seconds, 3600) / 60));
end
end
