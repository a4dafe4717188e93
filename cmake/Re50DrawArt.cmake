# Draws the pictures re50_artgen wrote for one table (run with cmake -P):
# DRAWINGS holds NAME.svg for every name of DRAWINGS/pictures.txt; each
# becomes STAGED/NAME.png, or STAGED/NAME for a name ending in ".jpg" (a
# comic still, drawn to PNG and written as JPEG by PNG2JPEG).
file(STRINGS ${DRAWINGS}/pictures.txt names)
foreach(name IN LISTS names)
  get_filename_component(folder ${STAGED}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(name MATCHES "\\.jpg$")
    execute_process(COMMAND ${RSVG} --format=png --output=${DRAWINGS}/${name}.png ${DRAWINGS}/${name}.svg
                    RESULT_VARIABLE drawn)
    if(drawn EQUAL 0)
      execute_process(COMMAND ${PNG2JPEG} ${DRAWINGS}/${name}.png ${STAGED}/${name} RESULT_VARIABLE drawn)
    endif()
  else()
    execute_process(COMMAND ${RSVG} --format=png --output=${STAGED}/${name}.png ${DRAWINGS}/${name}.svg
                    RESULT_VARIABLE drawn)
  endif()
  if(NOT drawn EQUAL 0)
    message(FATAL_ERROR "Drawing ${DRAWINGS}/${name}.svg failed: ${drawn}")
  endif()
endforeach()
