function varargout = pkg(varargin)
% Stands in for Octave's pkg in test_study_no_parallel: a host without the parallel package.
if nargin >= 2 && strcmp(varargin{1}, 'load') && strcmp(varargin{2}, 'parallel')
  error('pkg: package parallel is not installed');
end
error('test:pkg', 'pkg is not available in this test');
end
