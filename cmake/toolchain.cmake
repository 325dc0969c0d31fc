# Compiler launcher, linker and sanitizers. Third-party targets get none of our warnings;
# those are added per target by vantorel_add_library / vantorel_add_test.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers need this sloppiness or ccache refuses to cache the TUs that use them.
  # The base directory makes paths relative, so checkouts in other directories share hits.
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

if(VANTOREL_SANITIZE OR VANTOREL_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
# g++ has no -fsanitize=fuzzer: it reports every basic block (trace-pc) and every comparison
# (trace-cmp) to hooks that fuzz/coverage_shim.cpp and LLVM's libFuzzer provide.
if(VANTOREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "VANTOREL_FUZZ expects g++ (clang 14 cannot compile libstdc++ 12's <expected>)")
  endif()
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize-coverage=trace-pc,trace-cmp>)
endif()

# A compiler process of ours peaks at about 1.5 GiB, so parallel compiles are sized from the memory
# of the machine rather than its cores (Ninja only; other generators ignore pools).
cmake_host_system_information(RESULT _total_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR _compile_jobs "${_total_mib} / 1536")
if(_compile_jobs LESS 1)
  set(_compile_jobs 1)
endif()
cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
if(_compile_jobs GREATER _cores)
  set(_compile_jobs ${_cores})
endif()
math(EXPR _link_jobs "${_total_mib} / 4096")
if(_link_jobs LESS 1)
  set(_link_jobs 1)
endif()
set_property(GLOBAL PROPERTY JOB_POOLS vantorel_compile=${_compile_jobs} vantorel_link=${_link_jobs})
set(CMAKE_JOB_POOL_COMPILE vantorel_compile)
set(CMAKE_JOB_POOL_LINK vantorel_link)
