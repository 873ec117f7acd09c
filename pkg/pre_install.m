function pre_install(desc)
% Run by pkg install before it builds: says what the build compiles, which takes a while
% and shows nothing until it ends (pkg install -verbose shows every step).
entries = dir(fullfile('src', '*', '*_mex.cpp'));
names = regexprep({entries.name}, '_mex\.cpp$', '');
fprintf('%s: compiling the MEX files %s with mkoctfile (about half a minute; pkg install -verbose shows each step)\n', ...
        desc.name, strjoin(sort(names), ', '));
end
