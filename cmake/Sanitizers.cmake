# Sanitizer builds of our own code. TROVIX_SANITIZE is what -fsanitize= gets,
# e.g. "address,undefined" or "thread"; empty (the default) builds without.
# The flags go on trovix_flags, so every target of ours is compiled and linked
# with them; Qt and the system libraries stay uninstrumented.
# scripts/test.sh (address,undefined) and scripts/test-threads.sh (thread)
# configure and run such builds.
set(TROVIX_SANITIZE "" CACHE STRING
    "Sanitizers for our code, as given to -fsanitize= (address,undefined or thread)")

if(TROVIX_SANITIZE)
    if(TROVIX_SANITIZE MATCHES "thread" AND TROVIX_SANITIZE MATCHES "address|leak|memory")
        message(FATAL_ERROR "TROVIX_SANITIZE: thread cannot be combined with ${TROVIX_SANITIZE}")
    endif()
    # Frame pointers keep the reports' stacks whole without slow unwinding.
    set(_trovix_sanitize_flags -fsanitize=${TROVIX_SANITIZE} -fno-omit-frame-pointer)
    if(TROVIX_SANITIZE MATCHES "undefined")
        # A finding ends the program, so no test can pass over one.
        list(APPEND _trovix_sanitize_flags -fno-sanitize-recover=undefined)
    endif()
    target_compile_options(trovix_flags INTERFACE ${_trovix_sanitize_flags})
    target_link_options(trovix_flags INTERFACE -fsanitize=${TROVIX_SANITIZE})
    unset(_trovix_sanitize_flags)
endif()
