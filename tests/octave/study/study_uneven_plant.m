function [u, y, theta] = study_uneven_plant(seed, samples)
%STUDY_UNEVEN_PLANT STUDY_PLANT with a record length of its own for each seed (SAMPLES, 50 or
%   100 fewer), so that a group of runs holds records of several lengths.
[u, y, theta] = study_plant(seed, samples - 50 * mod(seed, 3));
end
