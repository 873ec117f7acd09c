function restore = estim_headless_graphics()
%ESTIM_HEADLESS_GRAPHICS  Octave draws a figure file with gnuplot, which needs no display.
%   RESTORE = ESTIM_HEADLESS_GRAPHICS() switches the graphics toolkit to gnuplot and silences
%   its notice about the toolkit (noise in a figure written to a file); when RESTORE is
%   cleared, the toolkit and the warning go back to what they were. MATLAB: nothing to do.
restore = [];
if exist('OCTAVE_VERSION', 'builtin') == 0
    return
end
notice = warning('query', 'Octave:gnuplot-graphics');
toolkit = graphics_toolkit();
restore = onCleanup(@() restore_graphics(toolkit, notice));
warning('off', 'Octave:gnuplot-graphics');
graphics_toolkit('gnuplot');
end

function restore_graphics(toolkit, notice)
graphics_toolkit(toolkit);
warning(notice.state, notice.identifier);
end
