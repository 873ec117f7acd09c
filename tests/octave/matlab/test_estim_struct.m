% The struct view of an array set carries the argument names and gives the same arrays back,
% bit for bit, for each plug-in, also after the plug-in has run.
function test_estim_struct()
  [u, y] = arx_record(50, 0.02, 3);
  for name = {'estim_a', 'estim_b', 'estim_c'}
    name = name{1};
    [args, fields, K] = estim_names(name);
    [c, cfg] = estim_setup(name, 'scale', 8, 'width', 10, 'e_lags', 1);
    assert(numel(c) == K && numel(c{find(strcmp(args, 'StateVector'))}) == numel(fields), '%s: sizes', name);
    [h, c] = estim_run(name, c, u, y, [], 'progress', false);
    c{4} = -0;  % a signed zero and a NaN payload must survive the round trip too
    c{end}(end) = NaN;
    s = estim_to_struct(name, c);
    assert(isequal(fieldnames(s).', args), '%s: the fields are the argument names in call order', name);
    assert(isequal(s.theta, c{14}), '%s: theta is argument 14', name);
    back = estim_from_struct(name, s);
    assert(numel(back) == K, '%s: K arrays', name);
    for k = 1:K
      assert(isequal(size(back{k}), size(c{k})) && ...
             isequal(typecast(back{k}(:), 'uint64'), typecast(c{k}(:), 'uint64')), ...
             '%s: argument %d (%s) changed in the round trip', name, k, args{k});
    end
    [back{:}] = feval(name, back{:});  % and it still runs

    s2 = rmfield(s, 'lambda');
    expect_error(@() estim_from_struct(name, s2), 'lambda');
    s2 = s;  s2.lamda = 1;
    expect_error(@() estim_from_struct(name, s2), 'lamda');
    expect_error(@() estim_to_struct(name, c(1:end - 1)), sprintf('%d arrays', K));
  end
end
