function [folder, built] = estim_build(folder, varargin)
%ESTIM_BUILD  Builds every plug-in, batch entry and lns_op with this host's own mex.
%   ESTIM_BUILD compiles estim_a, estim_b, estim_c, their batch entries estim_a_run,
%   estim_b_run, estim_c_run and lns_op from the C++ sources with the compiler that this
%   MATLAB or Octave uses for MEX files (MATLAB: mex -R2017b -compatibleArrayDims, which
%   needs a supported C++20 compiler, see mex -setup C++; Octave: mkoctfile --mex), puts
%   the help text of each beside its MEX file, and adds the folder to the path. No CMake
%   is needed. The default folder is build/estim_build in the source tree (printed).
%
%   ESTIM_BUILD(FOLDER) builds into FOLDER (created if missing).
%   [FOLDER, BUILT] = ESTIM_BUILD(...) returns the folder and the names built.
%   ESTIM_BUILD(FOLDER, 'setting', value, ...):
%     'sources'   the source tree (default: the folder above this file's folder)
%     'addpath'   false leaves the path alone (true)
%
%   The sources are found by folder, so files added to them are built too: every
%   top-level folder with a NAME_mex.cpp holds the entry of the MEX file NAME; each MEX
%   file is its entry, the .cpp files of lns/ and gateway/ (the gateway's host part,
%   gateway/mex_gateway.cpp, only for entries that include its header) and the other
%   .cpp files of its own folder. They are compiled as C++20 without fused multiply-add
%   (-ffp-contract=off), on which the bit-exact results depend; the shared sources are
%   compiled once, in a temporary folder that is deleted afterwards.
%
%   A plug-in that is loaded keeps running its old MEX file until it is cleared:
%   ESTIM_BUILD clears the names it builds first.
%
%   Example:
%     cd lns_rls;  addpath(fullfile(pwd, 'matlab'));
%     estim_build                          % builds into build/estim_build, adds it
%     estim_demo('figure', '')
%
%   See also ESTIM_SETUP, ESTIM_RUN, ESTIM_DEMO, MEX.

here = fileparts(mfilename('fullpath'));
opt = struct('sources', fileparts(here), 'addpath', true);
for k = 1:2:numel(varargin)
    [ok, key] = estim_text(varargin{k});
    if ~ok || ~isfield(opt, key) || k + 1 > numel(varargin)
        error('estim:build:setting', 'estim_build: settings are ''sources'' and ''addpath'', each with a value');
    end
    opt.(key) = varargin{k + 1};
end
[ok, root] = text_value(opt.sources);
if ~ok || ~exist(fullfile(root, 'lns'), 'dir') || ~exist(fullfile(root, 'gateway'), 'dir')
    error('estim:build:sources', 'estim_build: ''sources'' must be the source tree (with lns/ and gateway/); got %s', ...
          describe(opt.sources));
end
root = absolute(root);
if nargin < 1 || isempty(folder)
    folder = fullfile(root, 'build', 'estim_build');
    fprintf('estim_build: building into %s\n', folder);
end
[ok, folder] = text_value(folder);
if ~ok
    error('estim:build:folder', 'estim_build: FOLDER must be the name of a folder (text)');
end
if ~exist(folder, 'dir') && ~mkdir(folder)
    error('estim:build:folder', 'estim_build: cannot create the folder %s', folder);
end
folder = absolute(folder);

plan = build_plan(root);
host = mex_host(root);
objects = tempname();
mkdir(objects);
cleanup = onCleanup(@() remove_folder(objects));

shared = [plan.core, {plan.gateway}];
for k = 1:numel(plan.local)
    shared = [shared, plan.local{k}]; %#ok<AGROW>
end
shared = unique(shared);
fprintf('estim_build: compiling %d shared sources with %s\n', numel(shared), host.label);
obj = containers.Map();
for k = 1:numel(shared)
    obj(shared{k}) = host.compile(fullfile(root, shared{k}), fullfile(objects, sprintf('o%03d', k)));
end

built = {};
for k = 1:numel(plan.names)
    name = plan.names{k};
    parts = [{fullfile(root, plan.entries{k})}, objects_of(obj, plan.core)];
    if plan.uses_gateway(k)
        parts{end + 1} = obj(plan.gateway); %#ok<AGROW>
    end
    parts = [parts, objects_of(obj, plan.local{k})]; %#ok<AGROW>
    clear(name);
    host.link(folder, name, parts);
    write_help(root, folder, name);
    built{end + 1} = name; %#ok<AGROW>
    fprintf('estim_build: %s\n', name);
end
if opt.addpath
    addpath(folder);
end
end

% ---------------------------------------------------------------------------------------

function write_help(root, folder, name)
% The help text beside the MEX file NAME: mexhelp/NAME.m, or for a batch entry the template
% mexhelp/batch_entry.m.in filled from its plug-in's line of mexhelp/batch_entries.txt (as
% matlab/CMakeLists.txt fills it).
help_dir = fullfile(root, 'matlab', 'mexhelp');
if exist(fullfile(help_dir, [name '.m']), 'file')
    copyfile(fullfile(help_dir, [name '.m']), fullfile(folder, [name '.m']));
    return
end
lines = strsplit(fileread(fullfile(help_dir, 'batch_entries.txt')), {sprintf('\r\n'), sprintf('\n')});
for k = 1:numel(lines)
    f = strsplit(lines{k}, '|');
    if numel(f) ~= 5 || ~strcmp(name, [f{1} '_run'])
        continue
    end
    text = fileread(fullfile(help_dir, 'batch_entry.m.in'));
    keys = {'@ENTRY_UPPER@', upper(name); '@PLUGIN_UPPER@', upper(f{1}); '@ENTRY@', name; ...
            '@PLUGIN@', f{1}; '@K@', f{2}; '@TITLE@', f{3}; '@HEALTH@', f{4}; '@CONVERTED@', f{5}};
    for j = 1:size(keys, 1)
        text = strrep(text, keys{j, 1}, keys{j, 2});
    end
    out = fopen(fullfile(folder, [name '.m']), 'w');
    if out < 0
        error('estim:build:help', 'estim_build: cannot write the help text %s', fullfile(folder, [name '.m']));
    end
    fwrite(out, text);
    fclose(out);
    return
end
end

function plan = build_plan(root)
% The sources by folder: lns/ and gateway/ are the shared library (without the gateway's
% host part); every top-level folder with NAME_mex.cpp entries adds its other sources.
plan = struct();
plan.gateway = 'gateway/mex_gateway.cpp';
plan.core = [cpp_files(root, 'lns', {}), cpp_files(root, 'gateway', {'mex_gateway.cpp'})];
plan.names = {};
plan.entries = {};
plan.local = {};
plan.uses_gateway = [];
listing = dir(root);
listing = listing([listing.isdir]);
for d = {listing.name}
    sub = d{1};
    if sub(1) == '.'
        continue
    end
    entries = dir(fullfile(root, sub, '*_mex.cpp'));
    if isempty(entries)
        continue
    end
    local = {};
    if ~any(strcmp(sub, {'lns', 'gateway'}))
        local = cpp_files(root, sub, {entries.name});
    end
    for e = sort({entries.name})
        plan.names{end + 1} = e{1}(1:end - numel('_mex.cpp'));
        plan.entries{end + 1} = [sub '/' e{1}];
        plan.local{end + 1} = local;
        text = fileread(fullfile(root, sub, e{1}));
        plan.uses_gateway(end + 1) = ~isempty(strfind(text, '#include "gateway/mex_gateway.h"'));
    end
end
if isempty(plan.names)
    error('estim:build:sources', 'estim_build: no NAME_mex.cpp entry found in the folders of %s', root);
end
end

function files = cpp_files(root, sub, leave_out)
listing = dir(fullfile(root, sub, '*.cpp'));
names = setdiff({listing.name}, leave_out);
names = names(cellfun(@isempty, regexp(names, '_mex\.cpp$', 'once')));
files = strcat([sub '/'], sort(names));
end

function list = objects_of(obj, sources)
list = cell(1, numel(sources));
for k = 1:numel(sources)
    list{k} = obj(sources{k});
end
end

function host = mex_host(root)
% What differs between the hosts: the mex command, its options and the C++20 flags.
include = ['-I' root];
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    host.label = 'mkoctfile --mex';
    host.compile = @(src, out) octave_compile(include, src, out);
    host.link = @(folder, name, parts) octave_link(include, folder, name, parts);
else
    host.label = 'mex -R2017b';
    flags = matlab_flags();
    host.compile = @(src, out) matlab_compile([{include}, flags], src, out);
    host.link = @(folder, name, parts) matlab_link([{include}, flags], folder, name, parts);
end
end

function obj = octave_compile(include, src, out)
mkdir(out);
[~, base] = fileparts(src);
obj = fullfile(out, [base '.o']);
octave_mkoctfile({'-c', include, src, '-o', obj}, src);
end

function octave_link(include, folder, name, parts)
octave_mkoctfile([{include, '-o', fullfile(folder, [name '.mex'])}, parts], name);
end

function octave_mkoctfile(args, what)
% mkoctfile takes its compiler flags from the environment; they go back as they were.
flags = '-std=c++20 -O2 -fPIC -ffp-contract=off';
previous = getenv('CXXFLAGS');
restore = onCleanup(@() setenv('CXXFLAGS', previous));
setenv('CXXFLAGS', flags);
[out, status] = mkoctfile('--mex', args{:});
if status ~= 0
    error('estim:build:compile', 'estim_build: mkoctfile failed on %s:\n%s', what, out);
end
end

function flags = matlab_flags()
% C++20 and no contraction into fused multiply-add; MSVC contracts only with /fp:contract.
flags = {'-R2017b', '-compatibleArrayDims'};
cc = mex.getCompilerConfigurations('C++', 'Selected');
if isempty(cc)
    error('estim:build:compiler', 'estim_build: no C++ compiler is selected for mex; run mex -setup C++');
end
if ~isempty(strfind(lower(cc(1).ShortName), 'msvc'))
    flags{end + 1} = 'COMPFLAGS=$COMPFLAGS /std:c++20';
else
    flags{end + 1} = 'CXXFLAGS=$CXXFLAGS -std=c++20 -ffp-contract=off';
end
end

function obj = matlab_compile(flags, src, out)
mkdir(out);
mex(flags{:}, '-c', src, '-outdir', out);
listing = dir(out);
listing = listing(~[listing.isdir]);
if numel(listing) ~= 1
    error('estim:build:compile', 'estim_build: mex -c %s left no single object file in %s', src, out);
end
obj = fullfile(out, listing(1).name);
end

function matlab_link(flags, folder, name, parts)
mex(flags{:}, '-outdir', folder, '-output', name, parts{:});
end

function [ok, t] = text_value(x)
% Folder names keep their case: only string scalars become char here.
ok = ischar(x) && (isempty(x) || isrow(x));
t = x;
if ~ok && isa(x, 'string') && isscalar(x)
    ok = true;
    t = char(x);
end
end

function p = absolute(p)
if ~(numel(p) >= 1 && (p(1) == '/' || p(1) == '\')) && ~(numel(p) >= 2 && p(2) == ':')
    p = fullfile(pwd, p);
end
end

function d = describe(x)
if ischar(x)
    d = x;
else
    d = sprintf('a %s', class(x));
end
end

function remove_folder(p)
if exist(p, 'dir')
    rmdir(p, 's');
end
end
