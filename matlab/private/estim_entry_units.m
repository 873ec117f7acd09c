function unit = estim_entry_units(scale, is_e)
%ESTIM_ENTRY_UNITS  The size in signal units of one scaled unit of each regressor entry.
%   UNIT = ESTIM_ENTRY_UNITS(SCALE, IS_E): the clip level SCALE of each entry, 1 for an
%   entry that the quantizer passes through unscaled (scale <= 0). The residual entries
%   (IS_E true) are already in the scaled units of output channel 1, so their unit includes
%   that scale too.
unit = scale(:);
unit(unit <= 0) = 1;
unit(is_e) = unit(is_e) * unit(1);
end
