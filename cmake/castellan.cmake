# Helpers shared by every component's CMakeLists.txt.

# Adds every immediate subfolder of the current source folder that holds a CMakeLists.txt, in
# name order, so a new component needs no edit of its parent's list.
function(castellan_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt
       AND NOT child MATCHES "^(build|\\.)")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# castellan_add_test(<name> SOURCES ... [LIBS ...] [ENVIRONMENT VAR=VALUE ...])
# One GoogleTest executable, its cases registered with CTest one by one.
function(castellan_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "CASTELLAN_DISPLAY=headless;CASTELLAN_AUDIO=null;${T_ENVIRONMENT}")
endfunction()

# castellan_add_fuzzer(<name> SOURCES ... [LIBS ...])
# A libFuzzer target; built only in the fuzz preset (clang), collected under the `fuzzers` target.
if(CASTELLAN_FUZZ AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()
function(castellan_add_fuzzer name)
  if(NOT CASTELLAN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(fuzzers ${name})
endfunction()

# castellan_add_bench(<name> SOURCES ... [LIBS ...])
# The `benchmarks` target builds everything, then runs every benchmark one after the other (each
# races its peer and prints its RATIO lines), so that no row is timed while the compiler still
# runs; `--target <name>` only builds one.
if(CASTELLAN_BENCH AND NOT TARGET benchmarks)
  add_custom_target(benchmarks)
  add_custom_target(bench_prerequisites)  # everything else; see castellan_finish_benchmarks
endif()
function(castellan_add_bench name)
  if(NOT CASTELLAN_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
  add_custom_target(run_${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                    USES_TERMINAL COMMENT "Running ${name}")
  add_dependencies(run_${name} bench_prerequisites)
  add_dependencies(benchmarks run_${name})
endfunction()

# castellan_all_targets(<variable>)
# Every target the project's folders define, in the order their folders were added.
function(castellan_all_targets variable)
  set(folders ${PROJECT_SOURCE_DIR})
  set(all "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${variable} ${all} PARENT_SCOPE)
endfunction()

# castellan_finish_benchmarks()
# Called once, after every component is added: no benchmark runs before every program, library
# and sample the build makes is there (the benchmarks start programs and read samples, and a
# compiler running beside a race would time the load, not the code).
function(castellan_finish_benchmarks)
  if(NOT CASTELLAN_BENCH)
    return()
  endif()
  castellan_all_targets(targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^(run_.*|benchmarks|bench_prerequisites|fuzzers)$")
      continue()
    endif()
    add_dependencies(bench_prerequisites ${target})
  endforeach()
endfunction()

# castellan_set_file_name(<target> <file name>)
# Gives a deliverable the exact file name the system loads or starts it by ("TW_Server.DLL",
# "MsgBox.exe"), without the lib prefix or a platform suffix.
function(castellan_set_file_name target file_name)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME "${file_name}")
endfunction()

# castellan_limit_dll_exports()
# Called once, after every component is added: each shared library of the build (the DLLs, the
# hosts' service libraries, the test libraries that stand for them) exports only its entry
# points, by the rules of cmake/dll_exports.map, and keeps the outside archives it links in
# (castellan_outside_archives) to itself.
function(castellan_limit_dll_exports)
  set(map ${PROJECT_SOURCE_DIR}/cmake/dll_exports.map)
  get_property(archives GLOBAL PROPERTY CASTELLAN_OUTSIDE_ARCHIVES)
  list(JOIN archives ":" archives)
  castellan_all_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      target_link_options(${target} PRIVATE "LINKER:--version-script=${map}"
                          "LINKER:--exclude-libs,${archives}")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    endif()
  endforeach()
endfunction()

# castellan_outside_archives(<name> ARCHIVES <file>... [LIBS <lib>...] [INCLUDES <dir>...])
# An outside library linked in from the archives of its Debian -dev package rather than as a
# shared object: every shared object fewer is one that each start of a program must find, map
# and search for symbols. The archives' symbols stay private to every DLL that links them in
# (castellan_limit_dll_exports), so no DLL hands them on to its host or to another DLL.
function(castellan_outside_archives name)
  cmake_parse_arguments(A "" "" "ARCHIVES;LIBS;INCLUDES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  foreach(archive IN LISTS A_ARCHIVES)
    find_library(CASTELLAN_ARCHIVE_${archive} NAMES ${archive} REQUIRED)
    target_link_libraries(${name} INTERFACE ${CASTELLAN_ARCHIVE_${archive}})
    set_property(GLOBAL APPEND PROPERTY CASTELLAN_OUTSIDE_ARCHIVES ${archive})
  endforeach()
  target_link_libraries(${name} INTERFACE ${A_LIBS})
  target_include_directories(${name} INTERFACE ${A_INCLUDES})
endfunction()
