function same = bits_equal(a, b)
%BITS_EQUAL True when two double arrays have the same shape and the same bit patterns.
same = isequal(size(a), size(b)) && isequal(typecast(a(:), 'uint64'), typecast(b(:), 'uint64'));
end
