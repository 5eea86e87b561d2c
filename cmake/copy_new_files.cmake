# Copies the files of SOURCE into DESTINATION that it does not hold yet: what the operator
# changed or added there is kept. Run with cmake -DSOURCE=... -DDESTINATION=... -P.
file(MAKE_DIRECTORY "${DESTINATION}")
file(GLOB delivered RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(name IN LISTS delivered)
  if(NOT EXISTS "${DESTINATION}/${name}")
    file(COPY "${SOURCE}/${name}" DESTINATION "${DESTINATION}")
  endif()
endforeach()
