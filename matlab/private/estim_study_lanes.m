function L = estim_study_lanes(plan, remaining, workers)
%ESTIM_STUDY_LANES  How many runs of a study one call runs together.
%   L = ESTIM_STUDY_LANES() is the default of the study's setting 'lanes': as many records as
%   the batch entries run side by side (their layout's lanes), so that a group's calls fill
%   their lanes.
%   L = ESTIM_STUDY_LANES(PLAN) is the plan's setting (the default for a plan made without).
%   L = ESTIM_STUDY_LANES(PLAN, REMAINING, WORKERS) is the size of the next group handed to
%   one of WORKERS processes while REMAINING runs wait: the setting, but no more than each
%   worker's share, so that a short study still keeps every worker busy. The size of a group
%   changes no bit of a run.
if nargin > 0 && isfield(plan, 'lanes')
    L = plan.lanes;
else
    layout = estim_layout();
    if isfield(layout, 'lanes')
        L = layout.lanes;
    else
        L = 1;  % entries built before they reported their lanes: one record a call serves them all
    end
end
if nargin == 3
    L = max(1, min(L, ceil(remaining / workers)));
end
end
