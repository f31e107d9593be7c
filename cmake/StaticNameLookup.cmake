# Static programs (the console build) and glibc's getaddrinfo.
#
# The console needs the call: its connection module connects to hosts by
# name. In a static program glibc's getaddrinfo answers from its built-in
# "files" and "dns" services; any other service named in /etc/nsswitch.conf
# would need, at run time, the shared libraries of the glibc it was linked
# with. glibc's object carries that note for the linker, which repeats it for
# every program that links the call, GoogleTest's result streaming included.
# Said once here instead: the programs link a copy of that object without the
# note, the same code. Where the C library has no such object, nothing
# changes.
separate_arguments(vostrel_flags UNIX_COMMAND "${CMAKE_C_FLAGS}")
if(CMAKE_SYSROOT)
  list(APPEND vostrel_flags --sysroot=${CMAKE_SYSROOT})
endif()
execute_process(COMMAND ${CMAKE_C_COMPILER} ${vostrel_flags} -print-file-name=libc.a
                OUTPUT_VARIABLE vostrel_libc OUTPUT_STRIP_TRAILING_WHITESPACE)
set(vostrel_lookup_dir ${CMAKE_BINARY_DIR}/static-name-lookup)
set(vostrel_lookup_lib ${vostrel_lookup_dir}/libvostrel_getaddrinfo.a)
if(IS_ABSOLUTE "${vostrel_libc}" AND EXISTS "${vostrel_libc}")
  if(NOT EXISTS ${vostrel_lookup_lib} OR "${vostrel_libc}" IS_NEWER_THAN ${vostrel_lookup_lib})
    file(REMOVE_RECURSE ${vostrel_lookup_dir})
    file(MAKE_DIRECTORY ${vostrel_lookup_dir})
    execute_process(COMMAND ${CMAKE_AR} x ${vostrel_libc} getaddrinfo.o
                    WORKING_DIRECTORY ${vostrel_lookup_dir} RESULT_VARIABLE vostrel_rc OUTPUT_QUIET ERROR_QUIET)
    if(vostrel_rc EQUAL 0)
      execute_process(COMMAND ${CMAKE_OBJCOPY} -R .gnu.warning.getaddrinfo getaddrinfo.o
                      WORKING_DIRECTORY ${vostrel_lookup_dir} RESULT_VARIABLE vostrel_rc)
    endif()
    if(vostrel_rc EQUAL 0)
      execute_process(COMMAND ${CMAKE_AR} rcs ${vostrel_lookup_lib} getaddrinfo.o
                      WORKING_DIRECTORY ${vostrel_lookup_dir} RESULT_VARIABLE vostrel_rc)
    endif()
    # Only the archive stays: the loose object is the C library's code, not
    # ours, and scripts/check_armv4t.py checks every object below the build.
    file(REMOVE ${vostrel_lookup_dir}/getaddrinfo.o)
    if(NOT vostrel_rc EQUAL 0)
      file(REMOVE_RECURSE ${vostrel_lookup_dir})
    endif()
  endif()
endif()
if(EXISTS ${vostrel_lookup_lib})
  # Last on every link line, ahead of the C library.
  set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_CXX_STANDARD_LIBRARIES} ${vostrel_lookup_lib}")
  message(NOTICE "Static programs link glibc's getaddrinfo: name lookups use its built-in files and dns "
                 "services; other services need the shared libraries of this glibc at run time.")
endif()
