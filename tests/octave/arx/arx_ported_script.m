% A script as it is written for MATLAB's recursive estimator objects, with only the
% constructor's name changed: construct, step in a loop, call the object, tune the factor
% mid-record, clone, reset and run again. Its signals stay within [-1, 1], the default clip
% level of the quantizer.
t = (1:600).';
u = 0.5 * sin(0.37 * t) + 0.3 * sin(1.3 * t) + 0.2 * sin(2.9 * t);
y = filter([0 0.2 0.1], [1 -1.5 0.7], u);

obj = estim_arx([2 2 1], 'ForgettingFactor', 0.99);
for k = 1:300
    [A, B, yhat] = step(obj, y(k), u(k));
end
obj.ForgettingFactor = 0.95;
for k = 301:600
    [A, B, yhat] = obj(y(k), u(k));
end
copy = clone(obj);
reset(obj);
for k = 1:600
    [A2, B2] = step(obj, y(k), u(k));
end
