# Conventions shared by every directory:
#   foo.cc        -> part of the directory's static library
#   foo_test.cc   -> its own gtest executable, registered with ctest
#   foo_fuzzer.cc -> a libFuzzer target, built only with TW_FUZZ=ON
# A test that starts threads or calls from several threads is named where it
# is registered (TSAN_TESTS of tw_library, LABELS tsan of
# tw_test_executable) and gets the ctest label "tsan", so that CI runs it
# again in the ThreadSanitizer build. Configuration fails for a test source
# that starts threads (tw_check_tsan_label below) and is neither labelled
# "tsan" nor listed in cmake/TsanOptOut.cmake with its reason.
#
# tw_library(NAME <name> DIRS <dir>... [DEPS <target>...] [RECURSE]
#            [TSAN_TESTS <file relative to the calling directory>...])
#   Builds the static library <name> from the non-test sources of the given
#   directories and one test executable per *_test.cc, linked against it.
function(tw_library)
  cmake_parse_arguments(TW "RECURSE" "NAME" "DIRS;DEPS;TEST_DEPS;TSAN_TESTS" ${ARGN})
  set(tsan_sources)
  foreach(t IN LISTS TW_TSAN_TESTS)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${t})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "TSAN_TESTS names ${t}, which does not exist")
    endif()
    list(APPEND tsan_sources ${path})
  endforeach()
  set(sources)
  set(tests)
  set(fuzzers)
  foreach(dir IN LISTS TW_DIRS)
    if(TW_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cc")
    else()
      file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cc")
    endif()
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cc$")
        list(APPEND tests ${f})
      elseif(f MATCHES "_fuzzer\\.cc$")
        list(APPEND fuzzers ${f})
      elseif(f MATCHES "_benchmark\\.cc$")
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  list(SORT sources)
  if(NOT sources)
    # A library whose directory holds only headers (or nothing yet).
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${TW_NAME}_empty.cc)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// Intentionally empty.\n")
    endif()
    set(sources ${stub})
  endif()
  add_library(${TW_NAME} STATIC ${sources})
  target_include_directories(${TW_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${TW_NAME} PUBLIC ${TW_DEPS})
  if(NOT TW_FUZZ)
    foreach(t IN LISTS tests)
      if(t IN_LIST tsan_sources)
        tw_test_executable(${t} ${TW_NAME} ${TW_TEST_DEPS} LABELS tsan)
      else()
        tw_test_executable(${t} ${TW_NAME} ${TW_TEST_DEPS})
      endif()
    endforeach()
  else()
    foreach(f IN LISTS fuzzers)
      get_filename_component(stem ${f} NAME_WE)
      add_executable(${stem} ${f})
      target_link_libraries(${stem} PRIVATE ${TW_NAME} -fsanitize=fuzzer)
      set_property(GLOBAL APPEND PROPERTY TW_FUZZERS ${stem})
    endforeach()
  endif()
endfunction()

# One gtest executable for one *_test.cc file; its target name (the source's
# path with "/" turned into "_") is left in TW_TEST_TARGET. The arguments are
# the libraries it links, then optionally LABELS <label>...
function(tw_test_executable source)
  cmake_parse_arguments(TWT "" "" "LABELS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
  string(REGEX REPLACE "\\.cc$" "" rel ${rel})
  string(REPLACE "/" "_" target ${rel})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${TWT_UNPARSED_ARGUMENTS} GTest::gmock_main GTest::gmock GTest::gtest)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES TIMEOUT 300
    ENVIRONMENT "TW_SOURCE_DIR=${PROJECT_SOURCE_DIR};TW_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(TWT_LABELS)
    set_property(TEST ${target} APPEND PROPERTY LABELS ${TWT_LABELS})
  endif()
  tw_check_tsan_label(${source} "${TWT_LABELS}")
  set(TW_TEST_TARGET ${target} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TsanOptOut.cmake)

# What marks a test source as one that starts threads: a thread, a task run
# asynchronously, or an object that owns background threads.
set(TW_THREAD_STARTERS
  "std::thread" "std::jthread" "std::async" "pthread_create" "BackgroundThreads")
# A test also starts threads through the project's fixtures that do: the
# in-process gRPC servers (gRPC serves their calls on threads of its own)
# and the client library's connection factories that start a pool of
# background threads. The factories are found here rather than listed: every
# Make...Connection( defined by a connection source that makes its
# background threads.
list(APPEND TW_THREAD_STARTERS "FakeGrpcServer" "InProcessGrpcServer")
file(GLOB_RECURSE tw_connection_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/cloud/*_connection.cc)
foreach(f IN LISTS tw_connection_sources)
  file(READ ${f} text)
  string(FIND "${text}" "MakeBackgroundThreadsFactory(" at)
  if(NOT at EQUAL -1)
    string(REGEX MATCHALL "Make[A-Za-z0-9]+Connection\\(" factories "${text}")
    list(APPEND TW_THREAD_STARTERS ${factories})
  endif()
endforeach()
list(REMOVE_DUPLICATES TW_THREAD_STARTERS)

# Fails configuration when `source` starts threads but is neither labelled
# "tsan" nor opted out in TW_TSAN_OPT_OUT (path relative to the project,
# then the reason).
function(tw_check_tsan_label source labels)
  if("tsan" IN_LIST labels)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
  list(FIND TW_TSAN_OPT_OUT ${rel} opted_out)
  if(NOT opted_out EQUAL -1)
    return()
  endif()
  file(READ ${source} text)
  foreach(starter IN LISTS TW_THREAD_STARTERS)
    string(FIND "${text}" "${starter}" at)
    if(NOT at EQUAL -1)
      string(REPLACE "(" "" starter "${starter}")
      message(FATAL_ERROR
        "${rel} starts threads (it uses ${starter}) but is not labelled tsan: "
        "name it where it is registered (TSAN_TESTS of tw_library, LABELS tsan "
        "of tw_test_executable) or list it in cmake/TsanOptOut.cmake with the "
        "reason it need not run under ThreadSanitizer")
    endif()
  endforeach()
endfunction()
