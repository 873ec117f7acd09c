function [u, y, theta] = study_offset_plant(seed, samples)
%STUDY_OFFSET_PLANT STUDY_PLANT with true parameters told 0.05 too high and 0.08 too low: the
%   estimates converge to the plant's [0.5 0.8], so the study must find a bias of
%   [-0.05 / 0.55, 0.08 / 0.72] relative to what it is told.
[u, y, theta] = study_plant(seed, samples);
theta = theta + [0.05 -0.08];
end
