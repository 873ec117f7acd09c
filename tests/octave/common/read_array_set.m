function arrays = read_array_set(filename)
%READ_ARRAY_SET Read an array-set file (see write_array_set) into a cell array of doubles.
fid = fopen(filename, 'r', 'ieee-le');
if fid < 0
  error('read_array_set:open', 'cannot open %s', filename);
end
closer = onCleanup(@() fclose(fid));
count = fread(fid, 1, 'uint32=>double');
if numel(count) ~= 1
  error('read_array_set:format', '%s: no array count', filename);
end
arrays = cell(1, count);
for k = 1:count
  shape = fread(fid, 2, 'uint32=>double');
  if numel(shape) ~= 2
    error('read_array_set:format', '%s: array %d has no dimensions', filename, k);
  end
  n = shape(1) * shape(2);
  words = fread(fid, n, 'uint64=>uint64');
  if numel(words) ~= n
    error('read_array_set:format', '%s: array %d is short of its %d values', filename, k, n);
  end
  arrays{k} = reshape(typecast(words(:), 'double'), shape(1), shape(2));
end
end
