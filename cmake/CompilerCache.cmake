# Compiles through ccache when it is installed. The cache itself lives outside
# the clone (ccache's own folder, under $HOME), and paths are hashed relative to
# the source folder, so a fresh clone in another place still finds its objects.
# Precompiled headers are cached only with the pch sloppiness.
option(TUNORA_CCACHE "Compile through ccache when it is installed" ON)
find_program(TUNORA_CCACHE_PROGRAM ccache)
if(TUNORA_CCACHE AND TUNORA_CCACHE_PROGRAM)
  set(launcher ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_NOHASHDIR=true
    CCACHE_SLOPPINESS=pch_defines,time_macros
    ${TUNORA_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
