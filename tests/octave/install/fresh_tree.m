function tree = fresh_tree(root)
%FRESH_TREE  A copy of the source tree as a fresh clone has it, in a new temporary folder.
%   Everything but the git folder and the build trees: the files a clone has, without any
%   built file.
tree = tempname();
mkdir(tree);
listing = dir(root);
for k = 1:numel(listing)
  name = listing(k).name;
  if any(strcmp(name, {'.', '..', '.git'})) || strncmp(name, 'build', 5)
    continue
  end
  copyfile(fullfile(root, name), fullfile(tree, name));
end
end
