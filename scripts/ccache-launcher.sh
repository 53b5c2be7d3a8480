#!/bin/sh
# The build's compiler launcher when ccache is installed (CMakeLists.txt):
#   ccache-launcher.sh <ccache> <compiler> <arguments...>
# Every file is compiled with a precompiled header given by -include, and ccache reuses such
# compilations only when it may ignore the header's macro definitions and time macros and the file
# times of headers made by the build. The caller's own CCACHE_SLOPPINESS settings are kept.
CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_SLOPPINESS
# A file not in the cache (every file of a first build) is looked up by the headers the compiler
# lists as it compiles (the build asks for that list anyway), not by running the preprocessor over
# it once more first: a first build costs what it costs without ccache. CCACHE_NODEPEND turns it off.
if [ -z "${CCACHE_NODEPEND+set}" ]; then
  CCACHE_DEPEND=1
  export CCACHE_DEPEND
fi
exec "$@"
