function tf = estim_interactive()
%ESTIM_INTERACTIVE  True in a session that a person types into.
%   Octave: the GUI, or a command line started without --eval and without a script file
%   (inside `octave-cli FILE` argv() holds only the script's own arguments, but
%   program_invocation_name is the file). MATLAB: any session but -batch (the desktop or
%   -nodesktop alike). Progress lines of 'progress' 'auto' are printed only there.
if exist('OCTAVE_VERSION', 'builtin') ~= 0
    a = argv();
    script = regexp(program_invocation_name(), '\.m$', 'once');
    tf = isguirunning() || ~(any(strcmp(a, '--eval')) || ~isempty(script) || ...
                             any(~cellfun(@isempty, regexp(a, '\.m$', 'once'))));
else
    tf = ~isdeployed() && ~(exist('batchStartupOptionUsed') ~= 0 && batchStartupOptionUsed()); %#ok<EXIST>
end
end
