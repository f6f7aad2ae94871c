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

# null_sink DIR NAME: a private PulseAudio server playing into a null sink NAME, its socket, state
# and log in DIR, for what plays sound where no sound server runs. Exports PULSE_SERVER and
# PULSE_SINK; says why and returns 1 when it cannot. end_null_sink ends it.
null_sink() {
  local dir=$1 name=$2
  pulse=
  command -v pulseaudio >/dev/null || { echo "null_sink: pulseaudio is not installed" >&2; return 1; }
  PULSE_RUNTIME_PATH=$dir PULSE_STATE_PATH=$dir pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    -L "module-null-sink sink_name=$name" -L module-always-sink >"$dir/pulseaudio.log" 2>&1 &
  pulse=$!
  for _ in $(seq 50); do [[ -S $dir/native ]] && break; sleep 0.1; done
  if [[ ! -S $dir/native ]]; then
    echo "null_sink: the sound server did not start:" >&2
    tail -n 20 "$dir/pulseaudio.log" >&2
    kill "$pulse" 2>/dev/null || true
    pulse=
    return 1
  fi
  export PULSE_SERVER=unix:$dir/native PULSE_SINK=$name
}

end_null_sink() {
  if [[ -n ${pulse:-} ]]; then kill "$pulse" 2>/dev/null || true; fi
  pulse=
}
