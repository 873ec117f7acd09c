function expect_error(call, text)
%EXPECT_ERROR Run CALL (a function handle) and require an error whose message contains TEXT.
try
  call();
catch err
  if isempty(strfind(err.message, text))
    error('expect_error:message', 'expected an error with "%s", got "%s"', text, err.message);
  end
  return;
end
error('expect_error:none', 'expected an error with "%s", the call returned', text);
end
