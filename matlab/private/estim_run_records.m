function out = estim_run_records(entry, nout, T, S, U, Y, W, varargin)
%ESTIM_RUN_RECORDS  Runs R records of one estimator's configuration through a batch entry.
%   OUT = ESTIM_RUN_RECORDS(ENTRY, NOUT, T, S, U, Y, W, options...) runs record r of the
%   array sets S (1 x R cell, S{r} the plug-in's K arrays) over T(r) samples of U{r}, Y{r},
%   W{r} through the batch entry ENTRY ('estim_b_run', ...) with the entry's options, and
%   returns NOUT outputs in the shape of the entry's many-record form: OUT{1} a 1 x R cell of
%   each record's arrays after its run, OUT{1 + h} a 1 x R cell of each record's h-th history
%   (then the monitor's tables). Every record's outputs are the bits of its own call of the
%   single form, ENTRY(T(r), S{r}{:}, U{r}, Y{r}, W{r}, options...).
%   Several records go to the many-record form, ENTRY(T, S, U, Y, W, options...), which runs
%   them side by side, when this session's ENTRY has it (asked once, with a record of one
%   sample); otherwise, and always for a single record, each record is a call of the single
%   form, whose errors name no record.
%   PREVIOUS = ESTIM_RUN_RECORDS('form', FORM) makes every later call use FORM: 'single' (one
%   call per record), 'records' (the many-record form, without asking) or 'auto' (asks, the
%   default); PREVIOUS is the form that was in use, for a caller to put back.
%   YES = ESTIM_RUN_RECORDS('answers', ENTRY) says whether this session's ENTRY has the
%   many-record form.
persistent chosen has_form
if isempty(chosen)
    chosen = 'auto';
    has_form = struct();
end
if strcmp(entry, 'form')
    if ~any(strcmp(nout, {'single', 'records', 'auto'}))
        error('estim:run:form', 'estim_run_records: FORM must be ''single'', ''records'' or ''auto''');
    end
    out = chosen;
    chosen = nout;
    return
end
if strcmp(entry, 'answers')
    entry = nout;
end
asked = nargin == 2 || (numel(S) > 1 && strcmp(chosen, 'auto'));
if asked && ~isfield(has_form, entry)
    has_form.(entry) = answers_records(entry);
end
if nargin == 2
    out = has_form.(entry);
    return
end
R = numel(S);
side_by_side = R > 1 && (strcmp(chosen, 'records') || (strcmp(chosen, 'auto') && has_form.(entry)));
if side_by_side
    out = cell(1, nout);
    [out{:}] = feval(entry, T, S, U, Y, W, varargin{:});
    return
end
K = numel(S{1});
out = repmat({cell(1, R)}, 1, nout);
single = cell(1, K + nout - 1);
T = T .* ones(1, R);  % a scalar T is every record's
for r = 1:R
    [single{:}] = feval(entry, T(r), S{r}{:}, U{r}, Y{r}, W{r}, varargin{:});
    out{1}{r} = single(1:K);
    for h = 2:nout
        out{h}{r} = single{K + h - 1};
    end
end
end

function yes = answers_records(entry)
% Whether ENTRY has the many-record form: one record of one sample in the plug-in's default
% configuration, in cells, must come back as a cell of one array set.
name = entry(1:end - numel('_run'));
try
    [c, cfg] = estim_setup(name);
    probe = cell(1, 1);
    [probe{:}] = feval(entry, 1, {c}, {zeros(1, cfg.nu)}, {zeros(1, cfg.ny)}, {zeros(1, cfg.nw)});
    yes = iscell(probe{1}) && numel(probe{1}) == 1 && iscell(probe{1}{1});
catch
    yes = false;
end
end
