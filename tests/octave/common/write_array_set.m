function write_array_set(filename, arrays)
%WRITE_ARRAY_SET Write a cell array of double matrices to an array-set file.
%   WRITE_ARRAY_SET(FILENAME, ARRAYS) writes, little-endian: uint32 count, then per array
%   uint32 rows, uint32 cols and rows*cols doubles in column-major order, bit for bit.
%   A complex array contributes its real part, as the plug-ins copy only that.
if ~iscell(arrays)
  error('write_array_set:arrays', 'ARRAYS must be a cell array of double matrices');
end
fid = fopen(filename, 'w', 'ieee-le');
if fid < 0
  error('write_array_set:open', 'cannot open %s for writing', filename);
end
closer = onCleanup(@() fclose(fid));
fwrite(fid, numel(arrays), 'uint32');
for k = 1:numel(arrays)
  a = arrays{k};
  if ~isa(a, 'double') || ndims(a) ~= 2 || issparse(a)
    error('write_array_set:array', 'array %d is not a full double matrix', k);
  end
  if ~isreal(a)
    a = real(a);
  end
  fwrite(fid, [size(a, 1), size(a, 2)], 'uint32');
  fwrite(fid, typecast(a(:), 'uint64'), 'uint64');
end
end
