function expect_error_ending(call, expected)
%EXPECT_ERROR_ENDING Run CALL (a function handle) and require an error whose message ends with EXPECTED.
try
  call();
catch err
  msg = err.message;
  if numel(msg) < numel(expected) || ~strcmp(msg(end - numel(expected) + 1:end), expected)
    error('expect_error_ending:message', 'expected an error ending "%s", got "%s"', expected, msg);
  end
  return;
end
error('expect_error_ending:none', 'expected the error "%s", the call succeeded', expected);
end
