# Shared build rules: third-party packages, warning and sanitizer flags, and the
# helpers each folder uses to declare its library or test executable.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)

# tolua++ ships only a static library; it is linked against LuaJIT, never liblua5.1.
find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a tolua++5.1 REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
add_library(citadel_tolua INTERFACE)
target_link_libraries(citadel_tolua INTERFACE ${TOLUA_LIBRARY} PkgConfig::LUAJIT)
# LuaJIT's headers must win over Lua 5.1's, which tolua++'s package may pull in.
target_include_directories(citadel_tolua SYSTEM BEFORE INTERFACE ${LUAJIT_INCLUDE_DIRS} ${TOLUA_INCLUDE_DIR})

find_package(GTest REQUIRED)

set(CITADEL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CITADEL_WERROR)
  list(APPEND CITADEL_WARNINGS -Werror)
endif()

if(CITADEL_SANITIZE)
  add_compile_options(-fsanitize=${CITADEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  if(CITADEL_SANITIZE MATCHES "undefined")
    # Debian's rapidjson 1.1 offsets a null pointer when its parse stack first grows
    # (internal/stack.h), which UBSan reports in every layout load; the check cannot be
    # confined to that header, so it is left out.
    add_compile_options(-fno-sanitize=pointer-overflow)
  endif()
  add_link_options(-fsanitize=${CITADEL_SANITIZE})
endif()

# citadel_library(NAME DIR <folder> [EXCLUDE <subfolder>...] [DEPS ...]): a static library from every
# .cpp under DIR, leaving out the subfolders that are libraries of their own.
function(citadel_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;INCLUDES;DEFINES;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${ARG_DIR}/${sub}/")
  endforeach()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_compile_definitions(${name} INTERFACE ${ARG_DEFINES})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
  target_compile_options(${name} PRIVATE ${CITADEL_WARNINGS})
endfunction()

# citadel_test(NAME DIR <folder> DEPS ... [LABELS ...] [ENVIRONMENT VAR=VALUE ...]): one GoogleTest
# executable from every .cpp in DIR, each test registered with CTest.
function(citadel_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;LABELS;ENVIRONMENT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${CITADEL_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    CITADEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CITADEL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  include(GoogleTest)
  set(env_property)
  if(ARG_ENVIRONMENT)
    set(env_property ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # Parameterised cases keep the names their suites give them, not dumps of the parameter bytes.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120 ${env_property})
endfunction()

# citadel_link_check(LIB): an executable holding every object of LIB and linking only what LIB
# declares, so a use of a library LIB does not declare (a dependency up the layers) fails to link.
function(citadel_link_check lib)
  set(main ${CMAKE_BINARY_DIR}/citadel_link_check.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  add_executable(${lib}_link_check ${main})
  target_link_libraries(${lib}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
endfunction()

# citadel_check_layers(LIB...): stops the configuration when the libraries' declared links, followed
# through every citadel_* library, form a cycle (static libraries would otherwise link in a circle).
function(citadel_check_layers)
  foreach(lib ${ARGN})
    _citadel_walk_layers(${lib} "")
  endforeach()
endfunction()

function(_citadel_walk_layers lib path)
  if(lib IN_LIST path)
    list(APPEND path ${lib})
    list(JOIN path " -> " text)
    message(FATAL_ERROR "libraries link in a cycle: ${text}")
  endif()
  list(APPEND path ${lib})
  get_target_property(deps ${lib} LINK_LIBRARIES)
  if(NOT deps)
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
  endif()
  foreach(dep ${deps})
    if(dep MATCHES "^citadel_" AND TARGET ${dep})
      _citadel_walk_layers(${dep} "${path}")
    endif()
  endforeach()
endfunction()
