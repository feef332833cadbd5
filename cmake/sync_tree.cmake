# Copies SRC into DST, leaving files that are already up to date alone.
file(GLOB children RELATIVE "${SRC}" "${SRC}/*")
file(MAKE_DIRECTORY "${DST}")
foreach(child ${children})
  file(COPY "${SRC}/${child}" DESTINATION "${DST}")
endforeach()
