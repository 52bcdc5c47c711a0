# Helpers shared by every folder of the tree.

set(TESSEL_WARNINGS -Wall -Wextra)
set(TESSEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
if(TESSEL_SANITIZE)
  add_compile_options(${TESSEL_SANITIZER_FLAGS})
  add_link_options(${TESSEL_SANITIZER_FLAGS})
endif()
if(TESSEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(NOT TESSEL_LANE_CLONES)
  add_compile_definitions(TESSEL_NO_LANE_CLONES)
endif()
if(TESSEL_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# tessel_library(NAME folder SOURCES ... [DEPS ...] [SHARED])
# One library target per folder: tessel_<folder>, headers found as "folder/Unit.h".
function(tessel_library folder)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(tessel_${folder} ${kind} ${ARG_SOURCES})
  target_include_directories(tessel_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(tessel_${folder} PRIVATE ${TESSEL_WARNINGS})
  target_link_libraries(tessel_${folder} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# The objects every test program links: folders of its own (and, for GoogleTest, emptied
# before each test), so tests run by hand never touch the user's files.
function(tessel_test_folders)
  if(TARGET tessel_test_folders)
    return()
  endif()
  add_library(tessel_test_folders OBJECT ${CMAKE_SOURCE_DIR}/platform/tests/FreshFolders.cpp)
  target_compile_options(tessel_test_folders PRIVATE ${TESSEL_WARNINGS})
  add_library(tessel_test_folders_each_test OBJECT ${CMAKE_SOURCE_DIR}/platform/tests/FreshFoldersEachTest.cpp)
  target_compile_options(tessel_test_folders_each_test PRIVATE ${TESSEL_WARNINGS})
  target_link_libraries(tessel_test_folders_each_test PRIVATE GTest::gtest)
endfunction()

# tessel_gtest(folder NAME SOURCES ... [LIBS ...] [LABEL unit])
# A GoogleTest executable whose cases become ctest tests named "folder.Suite.Case".
# Each case runs through the isolating launcher with fresh XDG and temp folders.
function(tessel_gtest folder name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  set(target test_${folder}_${name})
  add_executable(${target} ${ARG_SOURCES})
  tessel_needs_data(${target})
  target_compile_options(${target} PRIVATE ${TESSEL_WARNINGS})
  tessel_test_folders()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
    tessel_test_folders tessel_test_folders_each_test)
  target_compile_definitions(${target} PRIVATE TESSEL_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/isolated.sh)
  include(GoogleTest)
  gtest_discover_tests(${target}
    TEST_PREFIX "${folder}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600)
endfunction()

# tessel_test_command(NAME name COMMAND ... [LABEL label])
# A plain ctest test run through the isolating launcher.
function(tessel_test_command)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME;LABEL" "COMMAND" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${CMAKE_SOURCE_DIR}/cmake/isolated.sh ${ARG_COMMAND})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600)
endfunction()

# tessel_qtest(folder NAME SOURCES ... [LIBS ...] [LABEL gui])
# A Qt Test executable run as the ctest test "folder.NAME" through the isolating
# launcher, with the offscreen platform so it needs no display.
function(tessel_qtest folder name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL gui)
  endif()
  set(target qtest_${folder}_${name})
  add_executable(${target} ${ARG_SOURCES})
  tessel_needs_data(${target})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_compile_options(${target} PRIVATE ${TESSEL_WARNINGS})
  tessel_test_folders()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} Qt6::Test tessel_test_folders)
  tessel_test_command(NAME ${folder}.${name} LABEL ${ARG_LABEL}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:${target}>)
endfunction()

# Tests read the program's data folders from their own program folder: building a test
# lays them out first.
function(tessel_needs_data target)
  if(TARGET tessel_data)
    add_dependencies(${target} tessel_data)
  endif()
endfunction()

# Lays the program's shipped data folders beside the binaries at build time.
function(tessel_lay_out_data source_dir)
  if(NOT EXISTS ${source_dir})
    return()
  endif()
  add_custom_target(tessel_data ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${source_dir} ${TESSEL_BIN_DIR}
    COMMENT "Laying out the data folders in bin/")
endfunction()

# tessel_fuzz_target(NAME SOURCE file LIBS ...)
# Under the fuzz preset: a libFuzzer binary fuzz_NAME. In every other build: the
# same entry point linked with a replay driver, and a ctest test that feeds it the
# seeds in fuzz/corpus/NAME and every crash reproducer in fuzz/crashes/NAME.
function(tessel_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${ARG_SOURCE})
  target_compile_options(${target} PRIVATE ${TESSEL_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  if(TESSEL_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${target} PRIVATE tessel_fuzz_replay)
    set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    set(crashes ${CMAKE_SOURCE_DIR}/fuzz/crashes/${name})
    tessel_test_command(NAME fuzz.${name}.replay COMMAND $<TARGET_FILE:${target}> ${corpus} ${crashes})
  endif()
endfunction()
