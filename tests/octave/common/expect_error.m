function expect_error(call, text, identifier)
%EXPECT_ERROR Run CALL (a function handle) and require an error whose message contains TEXT,
%   and, when IDENTIFIER is given, whose identifier is IDENTIFIER.
try
  call();
catch err
  if isempty(strfind(err.message, text))
    error('expect_error:message', 'expected an error with "%s", got "%s"', text, err.message);
  end
  if nargin > 2 && ~strcmp(err.identifier, identifier)
    error('expect_error:identifier', 'expected the identifier "%s", got "%s" (%s)', identifier, ...
          err.identifier, err.message);
  end
  return;
end
error('expect_error:none', 'expected an error with "%s", the call returned', text);
end
