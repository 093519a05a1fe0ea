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

# The X server must not reset when its last client leaves (its default): a test process that
# connects during the reset is refused or has its connection dropped, so with two tests side
# by side one failed by chance whenever the other had just ended alone.
display=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")

# The Debug phase of the test command, which scripts/soak.sh repeats under load: the plug-in,
# its tools, the benchmarks (built only, so they keep compiling) and every test, all of which run
# under Xvfb.
tests_dir="$repo_root/build-tests"

build_debug_tests() {
    configure "$tests_dir" Debug -DZELK_BUILD_TESTS=ON -DZELK_BUILD_BENCHMARKS=ON
    cmake --build "$tests_dir" -j "$jobs"
}

# Usage: run_debug_tests <parallel tests> [ctest folder, default the build folder]
run_debug_tests() {
    (cd "${2:-$tests_dir}" && "${display[@]}" ctest --output-on-failure -j "$1")
}

# The AddressSanitizer and UndefinedBehaviorSanitizer phase of the test command, which
# scripts/soak.sh repeats under load too: the unit, end-to-end, stress and UI tests, under Xvfb.
asan_dir="$repo_root/build-asan"

build_sanitized_tests() {
    configure_sanitized "$asan_dir" address,undefined -DZELK_BUILD_FUZZERS=ON
    cmake --build "$asan_dir" -j "$jobs" --target zelk_tests zelk_e2e_tests zelk_stress_tests zelk_ui_tests
}

# Usage: run_sanitized_tests <parallel tests> [ctest folder, default the build folder]
run_sanitized_tests() {
    (cd "${2:-$asan_dir}" && "${display[@]}" ctest --output-on-failure -j "$1" -L 'unit|e2e|stress|ui')
}

# Every sanitizer report stops the program with a stack trace.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
