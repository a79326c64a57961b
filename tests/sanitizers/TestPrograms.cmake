# Prints, one per line, the programs of a build tree that the chosen tests run,
# so a sanitizer build can build just those (their own dependencies come with
# them):
#   cmake -DTESTS_JSON=file -DBUILD_DIR=dir -P TestPrograms.cmake
# TESTS_JSON holds `ctest --show-only=json-v1` of the chosen tests. ctest leaves
# out the command of a test whose program is not built yet, so the commands are
# read from the tree's CTestTestfile.cmake files: every argument that names a
# file inside BUILD_DIR counts, which covers programs started through a wrapper
# (run-in-netns.sh, sh script.sh). The caller keeps the names that are targets.
cmake_minimum_required(VERSION 3.21)

file(READ "${TESTS_JSON}" json)
file(REAL_PATH "${BUILD_DIR}" build_dir)
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" build_dir_pattern "${build_dir}")

set(chosen)
string(JSON test_count LENGTH "${json}" tests)
if(test_count GREATER 0)
    math(EXPR last_test "${test_count} - 1")
    foreach(t RANGE ${last_test})
        string(JSON name GET "${json}" tests ${t} name)
        list(APPEND chosen "${name}")
    endforeach()
endif()

set(programs)
file(GLOB_RECURSE test_files "${build_dir}/CTestTestfile.cmake")
foreach(test_file ${test_files})
    file(STRINGS "${test_file}" lines REGEX "^add_test\\(")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^add_test\\(\\[=\\[([^]]*)\\]=\\] (.*)\\)$")
            continue()
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(arguments "${CMAKE_MATCH_2}")
        if(NOT name IN_LIST chosen)
            continue()
        endif()
        string(REGEX MATCHALL "\"${build_dir_pattern}/[^\"]*\"" paths "${arguments}")
        foreach(path IN LISTS paths)
            get_filename_component(program "${path}" NAME)
            string(REPLACE "\"" "" program "${program}")
            list(APPEND programs "${program}")
        endforeach()
    endforeach()
endforeach()

list(REMOVE_DUPLICATES programs)
list(SORT programs)
foreach(program ${programs})
    message(NOTICE "${program}")
endforeach()
