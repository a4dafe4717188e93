# Small helpers so that each area's CMakeLists reads like a list.

# Adds every sub-folder of the current folder that has a CMakeLists.txt, in
# name order. Areas link each other by target name, so the order is free.
function(re50_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# re50_add_test(<name> [TSAN] [WINDOW] SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...])
# A GoogleTest program run by CTest as one test. TSAN marks a test that the
# test script also builds and runs under ThreadSanitizer (target tsan_tests).
# WINDOW marks a test that opens a window: it runs on software GL with SDL's
# dummy audio, and never beside another window test, because on a display
# without a window manager the newest window takes the focus and the engine
# idles while it is inactive.
function(re50_add_test name)
  cmake_parse_arguments(T "TSAN;WINDOW" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(T_WINDOW)
    target_link_libraries(${name} PRIVATE re50_window_test_support)
    list(APPEND T_LABELS display)
    list(APPEND T_ENVIRONMENT LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display)
  endif()
  if(T_TSAN)
    list(APPEND T_LABELS tsan)
    set_property(GLOBAL APPEND PROPERTY RE50_TSAN_TESTS ${name})
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # System libraries (SDL's X11 and D-Bus, Mesa) keep allocations until exit.
  list(APPEND T_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
endfunction()

# re50_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program
# (built with the tests so that it keeps compiling; run by hand).
function(re50_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# re50_embed_text(<target> <file> <symbol>): compiles the file's bytes into
# the target as `const char <symbol>[]` (nul-terminated) with
# `const unsigned long <symbol>Length`. Declare both `extern` where used.
function(re50_embed_text target file symbol)
  get_filename_component(input ${file} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.inc.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
