# Shared build rules: warnings, the precompiled headers and the flags of test code, the version
# record, and the shape of every library folder (sources in topic folders, tests/ beside them).

# The QtWidgets header folder, by which the layer check tells a Widgets header.
get_target_property(qt_widgets_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER qt_widgets_dirs INCLUDE REGEX "/QtWidgets$")
list(GET qt_widgets_dirs 0 OSTREL_QT_WIDGETS_DIR)

function(ostrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(OSTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# With OSTREL_SANITIZE every target of this tree (the libraries, programs, tests and test doubles;
# the Debian libraries we link stay as they are) is compiled and linked with the sanitizers, so
# the precompiled headers match every target that reuses them.
macro(ostrel_sanitize)
  if(OSTREL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endmacro()

# The libraries that are mostly windows: they reuse the Widgets precompiled header.
set(OSTREL_WINDOW_LIBRARIES ffrecording mfwindows mfstartup perimetry perimetry_print eog)

# Test code (the test executables and the test kits) is built for a short compile rather than
# a fast run: -O1 -g1 in the optimised builds (a Debug build keeps -O0 -g, the sanitizer build
# its own flags). Qt Test defines QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR with the
# folder of each target, for QFINDTESTDATA that no test uses; without them every test target
# has the definitions of the one test precompiled header and reuses it.
function(ostrel_test_flags target)
  if(NOT OSTREL_SANITIZE)
    target_compile_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-O1;-g1>")
  endif()
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
endfunction()

# Three precompiled headers, each built once and reused by every target of its kind:
# ostrel_pch (cmake/pch.h) holds only Qt Core and standard headers, the one module every target
# links, so a library without Widgets, PrintSupport or SerialPort reuses it as well;
# ostrel_widgets_pch (cmake/widgets_pch.h) adds the Widgets headers of the forms, for the window
# libraries; ostrel_test_pch (cmake/test_pch.h) adds GoogleTest and Qt Test, for test code, with
# its flags. A reusing target must compile with the flags and definitions of its header's target:
# CMake compiles with -Winvalid-pch, so a header that cannot be used is a warning (an error with
# OSTREL_WERROR), not a silent slow build. Without OSTREL_PCH there is none of them.
function(ostrel_add_pch_target)
  if(NOT OSTREL_PCH)
    return()
  endif()
  foreach(kind IN ITEMS core widgets test)
    if(kind STREQUAL "core")
      set(pch ostrel_pch)
      set(header pch.h)
    else()
      set(pch ostrel_${kind}_pch)
      set(header ${kind}_pch.h)
    endif()
    add_library(${pch} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
    target_include_directories(${pch} PRIVATE ${CMAKE_SOURCE_DIR})
    target_precompile_headers(${pch} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/${header})
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF)
    ostrel_warnings(${pch})
  endforeach()
  target_link_libraries(ostrel_pch PUBLIC Qt6::Core)
  target_link_libraries(ostrel_widgets_pch PUBLIC Qt6::Widgets)
  target_link_libraries(ostrel_test_pch PUBLIC Qt6::Widgets Qt6::Test GTest::gtest)
  ostrel_test_flags(ostrel_test_pch)
endfunction()

# ostrel_use_pch(<target> [WIDGETS | TEST]): <target> reuses the Core precompiled header, the
# Widgets one or that of test code (whose flags it then takes too, see ostrel_test_flags).
function(ostrel_use_pch target)
  cmake_parse_arguments(ARG "WIDGETS;TEST" "" "" ${ARGN})
  if(ARG_TEST)
    ostrel_test_flags(${target})
  endif()
  if(NOT OSTREL_PCH)
    return()
  endif()
  if(ARG_TEST)
    # What the header includes, so that a compile that could not use it still finds its files.
    target_link_libraries(${target} PRIVATE Qt6::Widgets Qt6::Test GTest::gtest)
    target_precompile_headers(${target} REUSE_FROM ostrel_test_pch)
  elseif(ARG_WIDGETS)
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    target_precompile_headers(${target} REUSE_FROM ostrel_widgets_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM ostrel_pch)
  endif()
endfunction()

# Volatile values (version, build date) live in one generated source file.
function(ostrel_add_version_record)
  string(TIMESTAMP OSTREL_BUILD_DATE "%Y-%m-%d" UTC)
  # Only a Debug build carries the debug flag of the fixed version record (and says so on the
  # start-up window); an optimised build is a release build.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT OSTREL_RELEASE)
    set(OSTREL_FILE_FLAGS 1)
  else()
    set(OSTREL_FILE_FLAGS 0)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_record.cpp.in
                 ${CMAKE_BINARY_DIR}/generated/version_record.cpp @ONLY)
  add_library(ostrel_version STATIC ${CMAKE_BINARY_DIR}/generated/version_record.cpp)
  target_include_directories(ostrel_version PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(ostrel_version PUBLIC Qt6::Core)
  set_target_properties(ostrel_version PROPERTIES AUTOMOC OFF)
  ostrel_warnings(ostrel_version)
endfunction()

# ostrel_library(<name> [DEPS <lib>...] [QT <module>...] [QT_PRIVATE <module>...]
#                [LIBS <link library>...] [TEST_QT <module>...])
# Builds every .cpp below the calling folder except tests/ and testkit/ into a static library,
# and the tests/ folder into one GoogleTest executable <name>_tests. QT names the Qt modules that
# the library's headers use (Core, Gui, ...), QT_PRIVATE those only its sources use; TEST_QT the
# further modules its tests use.
# The tests link the library's test kit <name>_testkit (its testkit/ folder: the helpers of the
# tests of this layer and the layers above, a library of its own in the layer table, made by
# ostrel_library(<name>_testkit DEPS <name> <test kits below> LIBS GTest::gtest)) or, without
# one, the test kits of its DEPS.
function(ostrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;QT;QT_PRIVATE;LIBS;TEST_QT" ${ARGN})
  list(TRANSFORM ARG_QT PREPEND Qt6::)
  list(TRANSFORM ARG_QT_PRIVATE PREPEND Qt6::)
  list(TRANSFORM ARG_TEST_QT PREPEND Qt6::)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A folder below with a CMakeLists.txt of its own holds another library.
  file(GLOB_RECURSE nested_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(nested "")
  foreach(list_file IN LISTS nested_lists)
    get_filename_component(nested_dir ${list_file} DIRECTORY)
    file(RELATIVE_PATH nested_rel ${CMAKE_CURRENT_SOURCE_DIR} ${nested_dir})
    list(APPEND nested ${nested_rel})
  endforeach()
  set(sources "")
  foreach(file IN LISTS found)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${file})
    if(rel MATCHES "(^|/)(tests|testkit)/")
      continue()
    endif()
    set(own TRUE)
    foreach(dir IN LISTS nested)
      string(FIND "${rel}" "${dir}/" at)
      if(at EQUAL 0)
        set(own FALSE)
      endif()
    endforeach()
    if(own)
      list(APPEND sources ${file})
    endif()
  endforeach()
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_QT} ${ARG_LIBS} PRIVATE ${ARG_QT_PRIVATE})
    ostrel_warnings(${name})
    if(name MATCHES "_testkit$")
      ostrel_use_pch(${name} TEST)
    elseif(name IN_LIST OSTREL_WINDOW_LIBRARIES)
      ostrel_use_pch(${name} WIDGETS)
    else()
      ostrel_use_pch(${name})
    endif()
  else()
    # A library that so far holds only declarations.
    add_library(${name} INTERFACE ${sources})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_QT} ${ARG_LIBS})
  endif()

  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/testkit)
    set(kits ${name}_testkit)
  else()
    set(kits "")
    foreach(dep IN LISTS ARG_DEPS)
      if(TARGET ${dep}_testkit)
        list(APPEND kits ${dep}_testkit)
      endif()
    endforeach()
  endif()

  ostrel_tests(${name} LINK ${name} ${kits} ${ARG_TEST_QT})
endfunction()

# The GoogleTest executable <name>_tests of the calling folder's tests/ folder, when it holds
# sources, linked with LINK, registered with CTest to run offscreen in a fixed locale and zone.
function(ostrel_tests name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name}_tests ${test_sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LINK} ostrel_testmain Qt6::Test)
  target_compile_definitions(${name}_tests PRIVATE
      OSTREL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  ostrel_warnings(${name}_tests)
  ostrel_use_pch(${name}_tests TEST)
  # Generous: the window tests drive whole examinations, and the sanitizers slow them severalfold.
  if(OSTREL_SANITIZE)
    set(timeout 900)
  else()
    set(timeout 300)
  endif()
  gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC"
                 TIMEOUT ${timeout})
endfunction()
