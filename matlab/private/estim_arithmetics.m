function ar = estim_arithmetics()
%ESTIM_ARITHMETICS  The arithmetics the batch entries run, as they report them.
%   AR is a struct array, the plug-ins' own arithmetic first: AR(k).name as scripts write it,
%   AR(k).parameters, a struct array of the options that arithmetic takes (name, min, max and
%   default, whole numbers), and AR(k).presets. After the arithmetics come their presets, each
%   a name the option 'arithmetic' takes as well ('half'), with the parameters of its
%   arithmetic that it leaves free (a preset sets the others, which it refuses).
L = estim_layout();
ar = L.arithmetics;
for k = 1:numel(L.arithmetics)
    a = L.arithmetics(k);
    for p = a.presets
        set = p.settings(1:2:end);
        ar(end + 1) = struct('name', p.name, 'parameters', a.parameters(~ismember({a.parameters.name}, set)), ...
                             'presets', a.presets([])); %#ok<AGROW>
    end
end
end
