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

# re50_add_test_fixture(<source> [LIBS ...] [DEFINITIONS ...] [DEPENDS ...])
# A fixture source that many test programs list among their SOURCES (the
# engine fixture, the window harnesses): it is compiled once into an object
# library, and every re50_add_test or re50_add_bench that lists it links
# those objects instead of compiling the file again. LIBS are the libraries
# whose headers the fixture includes; the fixture sees no definition of the
# test that lists it, so one it reads is given here. DEPENDS are targets
# built before it, for what it reads at run time (the staged assets).
# Declare fixtures before the tests that list them (tests/CMakeLists.txt).
function(re50_add_test_fixture source)
  cmake_parse_arguments(F "" "" "LIBS;DEFINITIONS;DEPENDS" ${ARGN})
  get_filename_component(path ${source} ABSOLUTE)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
  string(MAKE_C_IDENTIFIER "re50_fixture_${relative}" target)
  add_library(${target} OBJECT ${path})
  target_link_libraries(${target} PRIVATE ${F_LIBS} GTest::gmock GTest::gtest)
  if(F_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${F_DEFINITIONS})
  endif()
  if(F_DEPENDS)
    add_dependencies(${target} ${F_DEPENDS})
  endif()
  re50_use_test_headers(${target})
  set_property(GLOBAL APPEND PROPERTY RE50_TEST_FIXTURE_SOURCES ${path})
  set_property(GLOBAL APPEND PROPERTY RE50_TEST_FIXTURE_TARGETS ${target})
endfunction()

# Adds the sources to the target, each declared fixture among them as its
# compiled objects (re50_add_test_fixture).
function(re50_add_test_sources target)
  get_property(fixtureSources GLOBAL PROPERTY RE50_TEST_FIXTURE_SOURCES)
  get_property(fixtureTargets GLOBAL PROPERTY RE50_TEST_FIXTURE_TARGETS)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    list(FIND fixtureSources ${path} index)
    if(index EQUAL -1)
      target_sources(${target} PRIVATE ${source})
    else()
      list(GET fixtureTargets ${index} fixture)
      target_link_libraries(${target} PRIVATE ${fixture})
    endif()
  endforeach()
endfunction()

# Test sources include the precompiled GoogleTest and standard headers of
# re50_test_headers (tests/CMakeLists.txt) where the tree has them.
function(re50_use_test_headers target)
  if(TARGET re50_test_headers)
    target_precompile_headers(${target} REUSE_FROM re50_test_headers)
  endif()
endfunction()

# re50_add_test(<name> [TSAN] [WINDOW | OWN_DISPLAY [SCREEN <width>x<height>]] SOURCES ... LIBS ...
#               [LABELS ...] [ENVIRONMENT ...])
# A GoogleTest program run by CTest as one test. TSAN marks a test that the
# test script also builds and runs under ThreadSanitizer (target tsan_tests).
# WINDOW marks a test that opens a window: it runs on software GL with SDL's
# dummy audio, and never beside another window test, because on a display
# without a window manager the newest window takes the focus and the engine
# idles while it is inactive. Window tests run one after another, so CTest
# starts them first (a high COST) and the other tests fill the other cores
# meanwhile, instead of the chain of window tests running on alone at the end.
# OWN_DISPLAY marks a window test that runs on an Xvfb display of its own
# (xvfb-run), so that it may run beside the others: for a long one, or one
# that needs a SCREEN of another size than the usual 1280x1024.
function(re50_add_test name)
  cmake_parse_arguments(T "TSAN;WINDOW;OWN_DISPLAY" "SCREEN" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x1024)
  endif()
  add_executable(${name})
  re50_add_test_sources(${name} ${T_SOURCES})
  re50_use_test_headers(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  if(T_OWN_DISPLAY)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 ${T_SCREEN}x24" $<TARGET_FILE:${name}> --gtest_brief=1)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(T_WINDOW OR T_OWN_DISPLAY)
    target_link_libraries(${name} PRIVATE re50_window_test_support)
    list(APPEND T_LABELS display)
    list(APPEND T_ENVIRONMENT LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy)
  endif()
  if(T_WINDOW)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display COST 1000)
  endif()
  if(T_TSAN)
    list(APPEND T_LABELS tsan)
    set_property(GLOBAL APPEND PROPERTY RE50_TSAN_TESTS ${name})
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # System libraries (SDL's X11 and D-Bus, Mesa) keep allocations until exit.
  # The leak check's runtime guesses the bounds of a loaded library's
  # thread-local block from the 16 bytes before it when the block starts 16
  # bytes into a page; there the address sanitizer keeps its own record of
  # the allocation, so the tracer scans from a stack number taken for an
  # address and dies on signal 11 at exit (tests/leak_check). Without the
  # guess the blocks are still scanned: the leak check counts everything the
  # dynamic loader allocated as reachable.
  list(APPEND T_ENVIRONMENT
       "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:intercept_tls_get_addr=0")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
endfunction()

# re50_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program
# (built with the tests so that it keeps compiling; run by hand).
function(re50_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name})
  re50_add_test_sources(${name} ${B_SOURCES})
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

# re50_precompile_std_headers(): every library and program of the tree that
# has no precompiled header of its own compiles with the standard library's
# headers precompiled once. They are most of what each source file parses
# (a game source: about 65,000 of its 75,000 lines), so this about halves a
# file's compile time, which counts most on a build machine of few cores.
function(re50_precompile_std_headers)
  set(source ${PROJECT_BINARY_DIR}/std_headers.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled standard headers' own object.\n")
  add_library(re50_std_headers OBJECT ${source})
  target_precompile_headers(re50_std_headers PRIVATE
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdio> <cstring>
    <deque> <filesystem> <fstream> <functional> <list> <map> <memory> <mutex> <optional> <set> <sstream>
    <string> <string_view> <thread> <unordered_map> <unordered_set> <utility> <variant> <vector>)
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR target STREQUAL re50_std_headers)
        continue()
      endif()
      get_target_property(own ${target} PRECOMPILE_HEADERS)
      get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(sources ${target} SOURCES)
      if(own OR reused OR NOT sources)
        continue()
      endif()
      target_precompile_headers(${target} REUSE_FROM re50_std_headers)
    endforeach()
  endwhile()
endfunction()
