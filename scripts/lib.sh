# Sourced by the scripts: one way to configure a build folder and to time a stage.

# configure DIR [CMAKE ARGS...]: Ninja when installed (for a new folder), and the compiler
# cache when installed, shared by every clone on the machine.
configure() {
  local dir=$1 args=()
  shift
  if [[ ! -f $dir/CMakeCache.txt ]] && command -v ninja >/dev/null; then
    args+=(-G Ninja)
  fi
  if command -v ccache >/dev/null; then
    args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths inside the tree are hashed relative to it, so another clone hits the same entries;
    # the sloppiness lets precompiled headers be cached.
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  fi
  cmake -S . -B "$dir" "${args[@]}" "$@" >/dev/null
}

# stage NAME COMMAND...: runs the command and prints how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

jobs=$(nproc)
