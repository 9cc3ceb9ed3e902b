# Build settings and helpers shared by every folder.
#
#   TARN_WIN32   ON in the MinGW tree, OFF in the native tree.
#   tarn_native_test(NAME SOURCES ... [LIBS ...])   GoogleTest program, native tree only
#   tarn_win32_test(NAME SOURCES ... [LIBS ...])    GoogleTest program run under Wine, MinGW tree only
#   tarn_win32_dll(TARGET NAME FILE.DLL DEF file.def SOURCES ... [LIBS ...])
#                other targets link TARGET to import from it; the .def file's
#                DESCRIPTION line is the module description
#   tarn_win32_exe(TARGET NAME FILE.EXE DESCRIPTION TEXT SOURCES ... [LIBS ...] [GUI])
#   tarn_version_resource(OUT NAME FILE DESCRIPTION TEXT TYPE VFT_APP|VFT_DLL)
#                writes the version resource script of FILE into OUT; every
#                module above carries one, with the suite's version
#   tarn_native_bench(NAME SOURCES ... [LIBS ...])  Google Benchmark program, native tree only;
#                the target benchmarks builds them all

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_C_STANDARD 11)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
include(CTest)
include(GoogleTest)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(TARN_WIN32 ON)
else()
  set(TARN_WIN32 OFF)
endif()

set(TARN_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/include)

# Every tree builds warning-free: a warning is a build failure.
set(TARN_WARNINGS -Wall -Wextra -Werror)

if(TARN_WIN32)
  # Deliverables under their own names in bin/, tests beside them in tests/.
  set(TARN_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
  set(TARN_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
  # No MinGW runtime DLLs to ship: everything static.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Our own code only: GoogleTest, built from source above, keeps its flags.
  add_compile_options(${TARN_WARNINGS})
else()
  set(TARN_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
  option(TARN_SANITIZE "Build the native tree with AddressSanitizer and UBSan" ON)
  # The fuzzing tree (clang): every library instrumented for libFuzzer's
  # coverage, with AddressSanitizer and UBSan; the fuzz targets link libFuzzer.
  option(TARN_FUZZ "Build the libFuzzer targets of fuzz/ (clang only)" OFF)
  add_compile_options(${TARN_WARNINGS})
  if(TARN_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined -gline-tables-only)
    add_link_options(-fsanitize=address,undefined)
  elseif(TARN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  else()
    # The release tree is what gets installed: the distribution's usual
    # hardening (checked buffer functions, stack protector, read-only
    # relocations bound at start).
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
  find_package(Threads REQUIRED)
  add_custom_target(benchmarks)
endif()

function(tarn_native_test name)
  if(TARN_WIN32)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${TARN_INCLUDE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "native.${name}."
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

function(tarn_win32_test name)
  if(NOT TARN_WIN32)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest gtest_main)
  target_include_directories(${name} PRIVATE ${TARN_INCLUDE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARN_TEST_DIR})
  # Discovery runs at test time, under Wine, through the emulator wrapper.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "win32.${name}."
                       DISCOVERY_TIMEOUT 120 WORKING_DIRECTORY ${TARN_TEST_DIR})
endfunction()

# The version resource (VERSIONINFO) of one module: file and product
# version from tarn_version.h, the product name, the module's description
# and file name. The script includes tarn_version.h: its compiler needs the
# include folder of tarn_version.
function(tarn_version_resource out)
  cmake_parse_arguments(V "" "NAME;DESCRIPTION;TYPE" "" ${ARGN})
  if(NOT V_DESCRIPTION)
    message(FATAL_ERROR "${V_NAME}: no DESCRIPTION, the module's description for its version resource")
  endif()
  set(TARN_VR_FILE ${V_NAME})
  get_filename_component(TARN_VR_INTERNAL ${V_NAME} NAME_WE)
  set(TARN_VR_DESCRIPTION ${V_DESCRIPTION})
  set(TARN_VR_TYPE ${V_TYPE})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${out} @ONLY)
endfunction()

# The DESCRIPTION line of a .def file.
function(tarn_def_description def out)
  file(STRINGS ${def} line REGEX "^DESCRIPTION ")
  if(NOT line)
    message(FATAL_ERROR "${def}: no DESCRIPTION line, the module's description for its version resource")
  endif()
  string(REGEX REPLACE "^DESCRIPTION +\"(.*)\".*$" "\\1" text "${line}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(tarn_win32_dll target)
  if(NOT TARN_WIN32)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME;DEF" "SOURCES;LIBS" ${ARGN})
  get_filename_component(def ${T_DEF} ABSOLUTE)
  tarn_def_description(${def} description)
  set(version_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  tarn_version_resource(${version_rc} NAME ${T_NAME} DESCRIPTION "${description}" TYPE VFT_DLL)
  add_library(${target} SHARED ${T_SOURCES} ${T_DEF} ${version_rc})
  target_link_libraries(${target} PRIVATE ${T_LIBS} tarn_version)
  target_include_directories(${target} PUBLIC ${TARN_INCLUDE_DIR})
  get_filename_component(base ${T_NAME} NAME_WE)
  get_filename_component(ext ${T_NAME} EXT)
  # The .def file lists the decorated stdcall names (NAME@n) at their
  # ordinals. The DLL exports them undecorated (--kill-at), so that callers
  # bind them by name; the import library, made by dlltool from the same .def,
  # maps the decorated names that C callers compile against.
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${base} SUFFIX ${ext} IMPORT_PREFIX "lib" IMPORT_SUFFIX ".a"
    RUNTIME_OUTPUT_DIRECTORY ${TARN_BIN_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TARN_DLLTOOL} -k -d ${def} -D ${T_NAME} -l $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
endfunction()

function(tarn_win32_exe target)
  if(NOT TARN_WIN32)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "NAME;DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  set(version_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  tarn_version_resource(${version_rc} NAME ${T_NAME} DESCRIPTION "${T_DESCRIPTION}" TYPE VFT_APP)
  add_executable(${target} ${T_SOURCES} ${version_rc})
  target_link_libraries(${target} PRIVATE ${T_LIBS} tarn_version)
  target_include_directories(${target} PRIVATE ${TARN_INCLUDE_DIR})
  get_filename_component(base ${T_NAME} NAME_WE)
  get_filename_component(ext ${T_NAME} EXT)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${base} SUFFIX ${ext}
    RUNTIME_OUTPUT_DIRECTORY ${TARN_BIN_DIR})
  if(T_GUI)
    target_link_options(${target} PRIVATE -mwindows)
  endif()
endfunction()

function(tarn_native_bench name)
  if(TARN_WIN32 OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${TARN_INCLUDE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(benchmarks ${name})
endfunction()
