# The platform files of a facility are NAME_linux.cpp and NAME_win.cpp; this
# names the suffix the build takes.
if(WIN32)
    set(TROVIX_PLATFORM win)
else()
    set(TROVIX_PLATFORM linux)
endif()

# One target carries the flags every piece of our code is built with.
add_library(trovix_flags INTERFACE)
target_compile_features(trovix_flags INTERFACE cxx_std_20)
target_compile_options(trovix_flags INTERFACE -Wall -Wextra -Wpedantic)
if(TROVIX_WERROR)
    target_compile_options(trovix_flags INTERFACE -Werror)
endif()
target_compile_definitions(trovix_flags INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    TROVIX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    TROVIX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    TROVIX_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    TROVIX_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})

include(${CMAKE_CURRENT_LIST_DIR}/Sanitizers.cmake)
