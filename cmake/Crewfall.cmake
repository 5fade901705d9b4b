# Small helpers that keep every folder's CMakeLists.txt short and alike.

set(CREWFALL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
set(CREWFALL_CONTENT_DIR "${PROJECT_SOURCE_DIR}/content")
# Where an installed program finds the content, from its own folder (cmake/Install.cmake puts it
# there): relative, so an install moved to another prefix still finds it.
file(RELATIVE_PATH CREWFALL_INSTALLED_CONTENT_DIR "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${CMAKE_INSTALL_DATADIR}/crewfall/content")

if(CREWFALL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds each direct subfolder of DIR that has a CMakeLists.txt, in alphabetical order.
# A folder's own CMakeLists.txt may add its subfolders (game/tasks adds minigames).
function(crewfall_add_folders dir)
  file(GLOB children RELATIVE "${PROJECT_SOURCE_DIR}/${dir}" "${PROJECT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${dir}/${child}" AND EXISTS "${PROJECT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt")
      add_subdirectory("${PROJECT_SOURCE_DIR}/${dir}/${child}" "${PROJECT_BINARY_DIR}/${dir}/${child}")
    endif()
  endforeach()
endfunction()

# crewfall_find_pkg(PREFIX module): the pkg-config package as the target PkgConfig::PREFIX, found
# once however many folders ask for it.
macro(crewfall_find_pkg prefix module)
  if(NOT TARGET PkgConfig::${prefix})
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  endif()
endmacro()

# crewfall_library(NAME SOURCES a.cpp b.cpp DEPS other_target ...)
# A static library whose public include root is the repository root, so headers are
# included as "engine/core/World.h".
function(crewfall_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${CREWFALL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# crewfall_executable(NAME SOURCES ... DEPS ...)
function(crewfall_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${CREWFALL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# crewfall_test(NAME SOURCES ... DEPS ...): one GoogleTest executable, one ctest entry.
# Tests run from the build folder with CREWFALL_CONTENT_DIR pointing at content/.
function(crewfall_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${CREWFALL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # A sanitized debug build runs whole matches many times slower.
  if(CREWFALL_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  # A test never touches the player's own saves or preferences: worlds that do not name their
  # folders get ones under the build folder.
  set(home "${PROJECT_BINARY_DIR}/test-home/${name}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "CREWFALL_CONTENT_DIR=${CREWFALL_CONTENT_DIR};CREWFALL_DATA_DIR=${home}/data;CREWFALL_CONFIG_DIR=${home}/config")
endfunction()

# crewfall_bench(NAME SOURCES ... DEPS ...): a Google Benchmark executable under bench/.
function(crewfall_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${CREWFALL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# crewfall_fuzzer(NAME SOURCES ... DEPS ...): a libFuzzer target, only with clang and CREWFALL_FUZZ.
function(crewfall_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT CREWFALL_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
