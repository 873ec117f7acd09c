function same_bits(a, b, where)
%SAME_BITS  Errors unless the nested cell arrays A and B hold the same doubles bit for bit.
if iscell(a)
  assert(iscell(b) && isequal(size(a), size(b)), '%s: other shape', where);
  for k = 1:numel(a)
    same_bits(a{k}, b{k}, sprintf('%s{%d}', where, k));
  end
  return
end
assert(bits_equal(a, b), '%s: other bits', where);
end
