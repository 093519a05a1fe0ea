# Shared by the scripts: configures a build folder once and reuses it.
# Usage: configure <build-dir> <build-type> [extra cmake arguments...]

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

configure() {
    local dir=$1 type=$2
    shift 2
    local launcher=()
    # Paths relative to the checkout let clones and worktrees share one compiler cache.
    export CCACHE_BASEDIR=$repo_root
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$repo_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
}

# Sanitizer and fuzz builds use clang, whose libFuzzer and sanitizer runtimes come with
# libclang-rt-14-dev. Usage: configure_sanitized <build-dir> <sanitizers> [extra cmake arguments...]
configure_sanitized() {
    local dir=$1 sanitizers=$2
    shift 2
    configure "$dir" Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DZELK_SANITIZE="$sanitizers" -DZELK_BUILD_TESTS=ON -DZELK_BUILD_BENCHMARKS=OFF "$@"
}

# Every sanitizer report stops the program with a stack trace.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
