function [first, where] = estim_first_nonfinite(names, records)
%ESTIM_FIRST_NONFINITE  The first sample of a record that holds a NaN or an Inf.
%   [T, WHERE] = ESTIM_FIRST_NONFINITE(NAMES, RECORDS): RECORDS is a cell of samples-by-channels
%   signals named by the cell NAMES ({'u', 'y', 'w'}). T is the first row at which any of them
%   holds a NaN or Inf (Inf when none does) and WHERE says which, as in 'u(5, 1) = Inf'.
first = Inf;
where = '';
for k = 1:numel(records)
    bad = ~isfinite(records{k});
    if ~any(bad(:))
        continue
    end
    [rows, cols] = find(bad);
    [t, i] = min(rows);
    if t < first
        first = t;
        ch = cols(i);
        where = sprintf('%s(%d, %d) = %g', names{k}, t, ch, records{k}(t, ch));
    end
end
end
