# cmake -DLIBRARY=name -DFILES=a|b -DFORBIDDEN=x|y -DSTAMP=file -P CheckIncludes.cmake
# Stops the build when one of a library's files includes a header from a
# folder the library may not use; writes STAMP when none does.
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" forbidden "${FORBIDDEN}")
set(faults "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    foreach(folder IN LISTS forbidden)
      if(include MATCHES "\"${folder}/")
        string(APPEND faults "  ${file}: ${include}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN forbidden ", " folders)
  message(FATAL_ERROR "${LIBRARY} may not include headers of ${folders} "
    "(a sibling or a layer above it):\n${faults}")
endif()
file(TOUCH "${STAMP}")
