function ar = estim_arithmetics()
%ESTIM_ARITHMETICS  The arithmetics the batch entries run, as they report them.
%   AR is a struct array, the plug-ins' own arithmetic first: AR(k).name as scripts write it,
%   AR(k).parameters, a struct array of the options that arithmetic takes (name, min, max and
%   default, whole numbers), and AR(k).presets. After the arithmetics come their presets, each
%   a name the option 'arithmetic' takes as well ('half'), with the parameters of its
%   arithmetic that it leaves free (a preset sets the others, which it refuses).
%   AR(k).preset_of names the arithmetic of a preset ('' for an arithmetic) and AR(k).sets holds
%   the values the preset sets, as name-value pairs ({'exponent_bits', 5, 'fraction_bits', 10}).
L = estim_layout();
ar = L.arithmetics;
[ar.preset_of] = deal('');
[ar.sets] = deal({});
for k = 1:numel(L.arithmetics)
    a = L.arithmetics(k);
    for p = a.presets
        set = p.settings(1:2:end);
        ar(end + 1) = struct('name', p.name, 'parameters', a.parameters(~ismember({a.parameters.name}, set)), ...
                             'presets', a.presets([]), 'preset_of', a.name, 'sets', {p.settings}); %#ok<AGROW>
    end
end
end
