function [u, y, theta] = study_faulty_plant(seed, samples)
%STUDY_FAULTY_PLANT The plant of study_plant, whose run with the seed in the global
%   study_fault breaks as study_fault.action says: 'kill' (the process dies), 'stop' (it
%   stops with SIGSTOP and never answers), 'stop server' (it stops the process that started
%   it, a cluster's server, and then itself), 'error', 'nan' (NaN true parameters) or
%   'shape' (one sample of y too few), 'nan record' (a NaN in y) or 'huge' (a sample of y so
%   large that its clip level is beyond the doubles, which estim_setup refuses). With no fault
%   set it is study_plant.
global study_fault
if isstruct(study_fault) && seed == study_fault.seed
  switch study_fault.action
    case 'kill'
      kill(getpid(), 9);
    case 'stop'
      kill(getpid(), 19);
    case 'stop server'
      kill(getppid(), 19);
      kill(getpid(), 19);
    case 'error'
      error('plant:broken', 'the plant broke');
  end
end
[u, y, theta] = study_plant(seed, samples);
if isstruct(study_fault) && seed == study_fault.seed
  switch study_fault.action
    case 'nan'
      theta(2) = NaN;
    case 'shape'
      y = y(2:end);
    case 'nan record'
      y(10) = NaN;
    case 'huge'
      y(10) = 1.5e308;
  end
end
end
