function [outputs, ok, message] = run_harness_tool(tool, inputs)
%RUN_HARNESS_TOOL Run one call of a plug-in through its in-process harness tool.
%   OUTPUTS = RUN_HARNESS_TOOL(TOOL, INPUTS) writes the cell array INPUTS to a temporary file,
%   runs "TOOL in.bin out.bin" and returns the output arrays, to be compared bit for bit with
%   a MEX call, e.g. isequal(typecast(a(:), 'uint64'), typecast(b(:), 'uint64')). TOOL is the
%   path of the executable, e.g. fullfile(getenv('ESTIM_BUILD_DIR'), 'tests', 'gateway',
%   'gateway_probe_tool'). A rejected call raises an error with the tool's message, unless
%   OK and MESSAGE are requested: then OK is false and MESSAGE the text.
in_file = [tempname() '_in.bin'];
out_file = [tempname() '_out.bin'];
write_array_set(in_file, inputs);
[status, text] = system(sprintf('"%s" "%s" "%s" 2>&1', tool, in_file, out_file));
delete(in_file);
ok = status == 0;
message = strtrim(text);
outputs = {};
if ok
  outputs = read_array_set(out_file);
end
if exist(out_file, 'file')
  delete(out_file);
end
if ~ok && nargout < 2
  error('run_harness_tool:rejected', '%s', message);
end
end
