function names = estim_common_fields()
%ESTIM_COMMON_FIELDS  The StateVector fields that every plug-in's StateVector begins with.
%   NAMES is a cell row of the names the plug-ins' batch entries report first and alike
%   (channels, delay lines, lags, dead time, layout, differencing, regressor length), in
%   element order: what the helpers read of any plug-in's StateVector, by name.
persistent common
if isempty(common)
    plugins = estim_plugins();
    first = estim_layout(plugins{1});
    common = first.state_fields;
    for k = 2:numel(plugins)
        layout = estim_layout(plugins{k});
        fields = layout.state_fields;
        n = min(numel(common), numel(fields));
        same = strcmp(common(1:n), fields(1:n));
        common = common(1:find([~same, true], 1) - 1);
    end
end
names = common;
end
