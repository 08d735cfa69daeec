# Copies the files of FILES (a list, may be empty) into the folder DEST: the build step's
# optional programs, which exist only once their component is part of the tree.
foreach(file IN LISTS FILES)
  file(COPY ${file} DESTINATION ${DEST})
endforeach()
