function warned = estim_nonfinite_state(name, c)
%ESTIM_NONFINITE_STATE  Warns once when an array of the set C holds a NaN (stand-in).
args = estim_names(name);
warned = false;
for k = 1:numel(c)
    bad = find(isnan(c{k}), 1);
    if ~isempty(bad)
        warning('estim:run:nonFiniteState', '%s: argument %d (%s) holds a NaN at element %d, which runs as -1', ...
                name, k, args{k}, bad);
        warned = true;
        return
    end
end
end
