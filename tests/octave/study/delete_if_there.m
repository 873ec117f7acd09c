function delete_if_there(file)
%DELETE_IF_THERE Delete FILE when it exists (the study tests' cleanup of their files).
if exist(file, 'file')
  delete(file);
end
end
