# The settings every target of the project shares, and the one way to add a
# test. Included by CMakeLists.txt before the folders' own CMakeLists.

# quorvale_target_defaults(<target> [QT])
# The project's warnings (errors in development) and src/ as the include root:
# public for a library, so that what links it includes the same way. QT turns
# on moc, uic and rcc for the target, with resources/ as the .ui folder.
function(quorvale_target_defaults target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "" "")
  target_compile_options(${target} PRIVATE ${QUORVALE_WARNINGS})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  else()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  endif()
  if(arg_QT)
    set_target_properties(${target} PROPERTIES
      AUTOMOC ON AUTOUIC ON AUTORCC ON
      AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/resources
      # The first format has no file times, which would make two checkouts
      # of the same sources build different programs.
      AUTORCC_OPTIONS "--format-version;1")
  endif()
endfunction()

# quorvale_add_test(<name> (GTEST | QT) SOURCES <file>... LIBRARIES <target>...)
# A test executable with the common settings, tests/ as a further include
# root and QUORVALE_FIXTURES naming tests/fixtures, run in a home folder of
# its own (QUORVALE_OWN_HOME, tests/own_home.sh).
# GTEST registers each GoogleTest case with CTest, named by its case alone;
# QT registers the executable as one test that runs on the offscreen platform.
function(quorvale_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GTEST;QT" "TEST_PREFIX" "SOURCES;LIBRARIES")
  if(arg_GTEST STREQUAL arg_QT)
    message(FATAL_ERROR "quorvale_add_test(${name}): give GTEST or QT")
  endif()
  add_executable(${name} ${arg_SOURCES})
  if(arg_QT)
    quorvale_target_defaults(${name} QT)
  else()
    quorvale_target_defaults(${name})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  target_compile_definitions(${name} PRIVATE QUORVALE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(arg_GTEST)
    # gtest_discover_tests runs the cases through the target's emulator: the
    # one way it has to put a command before them.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${QUORVALE_OWN_HOME})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_PREFIX "${arg_TEST_PREFIX}")
  else()
    add_test(NAME ${name} COMMAND ${QUORVALE_OWN_HOME} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endif()
endfunction()
