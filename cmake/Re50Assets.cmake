# The program's assets folder, staged in the build tree beside the program:
#   assets/      authored text (settings, data tables, scripts, strings), copied
#   assets-src/  the sources of what is made at build time:
#                *.svg   become PNG pictures by rsvg-convert (librsvg2-bin)
#                *.sound recipes become Ogg Vorbis files by our re50_sound_synth
#                *.anim  descriptions become an animation sheet by our
#                        re50_animgen: its definition (.xml) and its picture
#                        (.png, drawn from the SVG it writes); *.animpart
#                        files are what descriptions include, never staged
#                *.jpg.svg become JPEG pictures: drawn to PNG by rsvg-convert,
#                        then written by our re50_png2jpeg
#                *.art   tables of a picture family (icons, cursors, part
#                        buttons, boards, comic stills) become one SVG a
#                        picture by our re50_artgen, each drawn as above into
#                        the table's folder (cmake/Re50DrawArt.cmake)
# Each keeps its path below its folder: assets-src/images/title/bg.svg is
# staged as assets/images/title/bg.png, assets-src/sounds/swap.sound as
# assets/sounds/swap.ogg. Nothing binary is kept in the repository.
#
# The target re50_staged_assets brings the folder up to date; a program that
# reads the assets calls re50_stage_assets(<target>).

set(RE50_ASSET_FOLDER ${CMAKE_BINARY_DIR}/game/assets CACHE INTERNAL "The staged assets folder")

find_program(RE50_RSVG_CONVERT rsvg-convert)
if(NOT RE50_RSVG_CONVERT)
  message(FATAL_ERROR "The pictures are made from SVG by rsvg-convert, which is missing: "
                      "install librsvg2-bin (scripts/setup)")
endif()

function(re50_define_asset_staging)
  set(source ${PROJECT_SOURCE_DIR}/assets)
  set(made ${PROJECT_SOURCE_DIR}/assets-src)
  set(outputs)

  file(GLOB_RECURSE authored CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*)
  foreach(name IN LISTS authored)
    add_custom_command(
      OUTPUT ${RE50_ASSET_FOLDER}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source}/${name} ${RE50_ASSET_FOLDER}/${name}
      DEPENDS ${source}/${name}
      VERBATIM)
    list(APPEND outputs ${RE50_ASSET_FOLDER}/${name})
  endforeach()

  file(GLOB_RECURSE pictures CONFIGURE_DEPENDS RELATIVE ${made} ${made}/*.svg)
  file(GLOB_RECURSE stills CONFIGURE_DEPENDS RELATIVE ${made} ${made}/*.jpg.svg)
  if(stills)
    list(REMOVE_ITEM pictures ${stills})
  endif()
  foreach(name IN LISTS pictures)
    string(REGEX REPLACE "\\.svg$" ".png" staged ${RE50_ASSET_FOLDER}/${name})
    get_filename_component(folder ${staged} DIRECTORY)
    add_custom_command(
      OUTPUT ${staged}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${RE50_RSVG_CONVERT} --format=png --output=${staged} ${made}/${name}
      DEPENDS ${made}/${name}
      COMMENT "Drawing ${name}"
      VERBATIM)
    list(APPEND outputs ${staged})
  endforeach()

  foreach(name IN LISTS stills)
    string(REGEX REPLACE "\\.svg$" "" staged ${RE50_ASSET_FOLDER}/${name})
    string(REGEX REPLACE "\\.jpg\\.svg$" ".png" drawing ${CMAKE_BINARY_DIR}/stills/${name})
    get_filename_component(folder ${staged} DIRECTORY)
    get_filename_component(drawingFolder ${drawing} DIRECTORY)
    add_custom_command(
      OUTPUT ${staged}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder} ${drawingFolder}
      COMMAND ${RE50_RSVG_CONVERT} --format=png --output=${drawing} ${made}/${name}
      COMMAND re50_png2jpeg ${drawing} ${staged}
      DEPENDS re50_png2jpeg ${made}/${name}
      COMMENT "Drawing the still ${name}"
      VERBATIM)
    list(APPEND outputs ${staged})
  endforeach()

  file(GLOB_RECURSE recipes CONFIGURE_DEPENDS RELATIVE ${made} ${made}/*.sound)
  foreach(name IN LISTS recipes)
    string(REGEX REPLACE "\\.sound$" ".ogg" staged ${RE50_ASSET_FOLDER}/${name})
    add_custom_command(
      OUTPUT ${staged}
      COMMAND re50_sound_synth ${made}/${name} ${staged}
      DEPENDS re50_sound_synth ${made}/${name}
      COMMENT "Making ${name}"
      VERBATIM)
    list(APPEND outputs ${staged})
  endforeach()

  file(GLOB_RECURSE sheets CONFIGURE_DEPENDS RELATIVE ${made} ${made}/*.anim)
  foreach(name IN LISTS sheets)
    string(REGEX REPLACE "\\.anim$" "" stem ${name})
    set(drawing ${CMAKE_BINARY_DIR}/animgen/${stem}.svg)
    set(definition ${RE50_ASSET_FOLDER}/${stem}.xml)
    set(picture ${RE50_ASSET_FOLDER}/${stem}.png)
    add_custom_command(
      OUTPUT ${drawing} ${definition}
      COMMAND re50_animgen ${made}/${name} ${drawing} ${definition} ${drawing}.d
      DEPENDS re50_animgen ${made}/${name}
      DEPFILE ${drawing}.d
      COMMENT "Laying out ${name}"
      VERBATIM)
    add_custom_command(
      OUTPUT ${picture}
      COMMAND ${RE50_RSVG_CONVERT} --format=png --output=${picture} ${drawing}
      DEPENDS ${drawing}
      COMMENT "Drawing the sheet ${stem}"
      VERBATIM)
    list(APPEND outputs ${definition} ${picture})
  endforeach()

  # A table's pictures are known only once re50_artgen has read it, so a
  # stamp stands for them: the table is drawn again whenever it changes.
  file(GLOB_RECURSE tables CONFIGURE_DEPENDS RELATIVE ${made} ${made}/*.art)
  foreach(name IN LISTS tables)
    string(REGEX REPLACE "\\.art$" "" stem ${name})
    get_filename_component(folder ${name} DIRECTORY)
    set(drawings ${CMAKE_BINARY_DIR}/artgen/${stem})
    set(stamp ${drawings}.stamp)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${drawings}
      COMMAND re50_artgen ${made}/${name} ${drawings}
      COMMAND ${CMAKE_COMMAND} -DDRAWINGS=${drawings} -DSTAGED=${RE50_ASSET_FOLDER}/${folder}
              -DRSVG=${RE50_RSVG_CONVERT} -DPNG2JPEG=$<TARGET_FILE:re50_png2jpeg>
              -P ${PROJECT_SOURCE_DIR}/cmake/Re50DrawArt.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS re50_artgen re50_png2jpeg ${made}/${name} ${PROJECT_SOURCE_DIR}/cmake/Re50DrawArt.cmake
      COMMENT "Drawing the pictures of ${name}"
      VERBATIM)
    list(APPEND outputs ${stamp})
  endforeach()

  add_custom_target(re50_staged_assets ALL DEPENDS ${outputs})
endfunction()

# Stages the assets for a program: they are brought up to date before it is
# linked, and a program built into another folder than the game's gets an
# "assets" link there to the one staged folder.
function(re50_stage_assets target)
  add_dependencies(${target} re50_staged_assets)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  cmake_path(COMPARE "${folder}" EQUAL "${CMAKE_BINARY_DIR}/game" beside)
  if(NOT beside)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${RE50_ASSET_FOLDER} ${folder}/assets
      VERBATIM)
  endif()
endfunction()
