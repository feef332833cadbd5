# Copies SRC into DST, leaving files that are already up to date alone; SKIP names top-level
# entries that stay out.
file(GLOB children RELATIVE "${SRC}" "${SRC}/*")
if(SKIP)
  list(REMOVE_ITEM children ${SKIP})
endif()
file(MAKE_DIRECTORY "${DST}")
foreach(child ${children})
  file(COPY "${SRC}/${child}" DESTINATION "${DST}")
endforeach()
