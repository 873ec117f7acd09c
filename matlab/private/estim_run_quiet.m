function [h, c] = estim_run_quiet(name, c, u, y, w, varargin)
%ESTIM_RUN_QUIET  ESTIM_RUN without its warning on clipping, for callers that tell it themselves.
%   [H, C] = ESTIM_RUN_QUIET(NAME, C, U, Y, W, ...) is ESTIM_RUN(NAME, C, U, Y, W, 'progress',
%   false, ...) with estim:run:clipped off during the call: the object counts the clipping
%   over its life and a study over its cells, and each says it once in its own words from
%   H.clipped. The warning's state is restored however the call ends.
was = warning('query', 'estim:run:clipped');
restore = onCleanup(@() warning(was.state, 'estim:run:clipped'));
warning('off', 'estim:run:clipped');
[h, c] = estim_run(name, c, u, y, w, 'progress', false, varargin{:});
end
