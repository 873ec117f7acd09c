function ar = estim_arithmetics()
%ESTIM_ARITHMETICS  The arithmetics the batch entries run, as they report them.
%   AR is a struct array, the plug-ins' own arithmetic first: AR(k).name as scripts write it and
%   AR(k).parameters, a struct array of the options that arithmetic takes (name, min, max and
%   default, whole numbers).
L = estim_layout();
ar = L.arithmetics;
end
