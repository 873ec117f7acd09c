function store = estim_study_checkpoint(action, store, arg)
%ESTIM_STUDY_CHECKPOINT  The file that keeps a study's finished runs, so that a study started again goes on.
%   STORE = ESTIM_STUDY_CHECKPOINT('open', FILE, PLAN) reads the runs that FILE holds when it
%   exists, and refuses it (estim:study:checkpoint, with the setting that differs) when it
%   comes from a study with other settings; otherwise it writes FILE with no runs, so that a
%   path that cannot be written is refused before anything runs. STORE.parts holds one
%   result of ESTIM_STUDY_RUN per run kept, STORE.done their run indices.
%   STORE = ESTIM_STUDY_CHECKPOINT('add', STORE, PART) adds the run of PART and writes the
%   file again when the last writing is a second old or more (a file of many runs written
%   after every run would cost more than the runs); STORE = ESTIM_STUDY_CHECKPOINT('flush',
%   STORE) writes the runs not yet written, which the study does when its engine stops, on
%   an error too. The file is written beside it and renamed over it, so that a study
%   stopped at any moment leaves the runs written before, never half a file.
%   STORE = ESTIM_STUDY_CHECKPOINT('none') keeps nothing. The words are saved as doubles,
%   so the runs read back are the same bits.
switch action
    case 'none'
        store = struct('file', '', 'settings', [], 'parts', {{}}, 'done', [], 'written', 0, 'at', []);
    case 'open'
        store = open_file(store, arg);
    case 'add'
        store.parts{end + 1} = arg;
        store.done(end + 1) = arg.run_index;
        if ~isempty(store.file) && toc(store.at) >= 1
            store = write_file(store);
        end
    case 'flush'
        if ~isempty(store.file) && store.written < numel(store.parts)
            store = write_file(store);
        end
end
end

function store = open_file(file, plan)
if isstring(file) && isscalar(file)
    file = char(file);
end
if ~ischar(file) || isempty(file) || size(file, 1) ~= 1  % as given: a file name keeps its case
    error('estim:study:checkpoint', 'estim_study: ''checkpoint'' must be the name of a file');
end
[settings, names] = estim_study_settings(plan);
store = struct('file', file, 'settings', settings, 'parts', {{}}, 'done', [], 'written', 0, 'at', tic);
if ~exist(file, 'file')
    store = write_file(store);
    return
end
try
    kept = load(file);
    kept = kept.checkpoint;
    fields = fieldnames(settings);
    ok = isstruct(kept.settings) && all(isfield(kept.settings, fields)) && iscell(kept.parts);
catch err
    error('estim:study:checkpoint', 'estim_study: the checkpoint %s cannot be read as one (%s)', file, err.message);
end
if ~ok
    error('estim:study:checkpoint', 'estim_study: %s is not the checkpoint of a study', file);
end
for k = 1:numel(fields)
    if ~isequaln(kept.settings.(fields{k}), settings.(fields{k}))
        error('estim:study:checkpoint', ['estim_study: the checkpoint %s comes from a study with other ' ...
               'settings: its %s differ from this study''s; give another file, or delete it to start again'], ...
              file, names{k});
    end
end
store.parts = kept.parts(:).';
store.done = cellfun(@(p) p.run_index, store.parts);
store.written = numel(store.parts);
end

function store = write_file(store)
checkpoint = struct('settings', store.settings, 'parts', {store.parts}); %#ok<NASGU>
partial = [store.file '.partial'];
try
    save('-v7', partial, 'checkpoint');
catch err
    error('estim:study:checkpoint', 'estim_study: the checkpoint %s cannot be written (%s)', store.file, err.message);
end
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    [status, message] = rename(partial, store.file);  % one atomic step
    ok = status == 0;
else
    [ok, message] = movefile(partial, store.file, 'f');
end
if ~ok
    error('estim:study:checkpoint', 'estim_study: the checkpoint %s cannot be written (%s)', store.file, message);
end
store.written = numel(store.parts);
store.at = tic;
end
