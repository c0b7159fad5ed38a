#!/usr/bin/env bash
# Builds everything from nothing and runs every test: the layout check, the unit and
# end-to-end tests, the clang-tidy checks, a sanitizer build of the tests, the optimised build
# with its tests, and a short run of each fuzz target. Each stage says one line and keeps its
# whole output in build-test/logs/; a line then says what was counted, and the last line
# counts every ctest test of the two builds that run them, every fuzz run and the layout and
# tidy checks: "N passed, 0 failed", or the failures named. Exits non-zero on any failure.
# Needs no terminal and reads nothing from standard input.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
out="$here/build-test"
logs="$out/logs"
fuzz_seconds=${KALENDRO_FUZZ_SECONDS:-20}

passed=0
skipped=0
failures=()
counted=()  # what the last line counts, stage by stage

# Runs one stage with its output in logs/NAME.log; says the stage's name, then how it went.
# On failure the end of the log follows, so that a CI transcript shows why.
run_stage() {
  local name=$1 file
  shift
  file="$logs/${name// /-}.log"
  printf '%s ... ' "$name"
  local start=$SECONDS status=0
  "$@" </dev/null >"$file" 2>&1 || status=$?
  if [[ $status -eq 0 ]]; then
    printf 'ok (%d s)\n' $((SECONDS - start))
  else
    printf 'FAILED with status %d (%d s), log: %s\n' "$status" $((SECONDS - start)) \
      "${file#"$here"/}"
    tail -n 40 "$file" | sed 's/^/    /'
  fi
  return "$status"
}

# A stage that only prepares others: a failure is named and counted once.
prepare() {
  run_stage "$@" || failures+=("$1")
}

# Runs the tests of one build and counts them one by one from ctest's own lines.
ctest_stage() {
  local build=$1 name="$1 ctest" file
  file="$logs/${name// /-}.log"
  printf '%s ... ' "$name"
  local start=$SECONDS status=0
  (cd "$out/$build" && ctest --output-on-failure -j"$jobs" --timeout 300) </dev/null \
    >"$file" 2>&1 || status=$?
  local ok bad skip
  ok=$(grep -cE '^ *[0-9]+/[0-9]+ +Test +#[0-9]+: .* Passed +[0-9.]+ sec' "$file")
  skip=$(grep -cE '^ *[0-9]+/[0-9]+ +Test +#[0-9]+: .*\*\*\*Skipped' "$file")
  mapfile -t bad < <(sed -nE '/ Passed +[0-9.]+ sec|\*\*\*Skipped/d
    s/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .*/\1/p' "$file")
  passed=$((passed + ok))
  skipped=$((skipped + skip))
  counted+=("$((ok + ${#bad[@]})) tests of the $build build")
  printf '%d passed, %d failed' "$ok" "${#bad[@]}"
  ((skip == 0)) || printf ', %d skipped' "$skip"
  printf ' (%d s)\n' $((SECONDS - start))
  local test
  for test in "${bad[@]}"; do failures+=("$build $test"); done
  if ((ok + ${#bad[@]} == 0)); then
    failures+=("$name ran no test")
  elif [[ $status -ne 0 ]] && ((${#bad[@]} == 0)); then
    failures+=("$name exited with $status")
  fi
  # What each failed test printed (ctest puts it under the test's line), else the log's end.
  if ((${#bad[@]} > 0)); then
    awk -v limit=30 '
      / Passed +[0-9.]+ sec|\*\*\*Skipped/ { shown = 0; next }
      /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / { shown = 1; count = 0; print; next }
      /^ *Start +[0-9]+: / || /tests passed, / { shown = 0; next }
      shown && count++ < limit { print }' "$file" | sed 's/^/    /'
  elif [[ $status -ne 0 ]]; then
    tail -n 40 "$file" | sed 's/^/    /'
  fi
}

rm -rf "$out" && mkdir -p "$logs" || { echo "cannot make $logs" >&2; exit 1; }

if ! run_stage "deps" bash "$here/scripts/deps.sh"; then
  echo "0 passed, 1 failed: deps"
  exit 1
fi

if run_stage "format check" bash "$here/scripts/format_check.sh"; then
  passed=$((passed + 1))
else
  failures+=("format check")
fi
counted+=("the format check")

if prepare "main build" bash -c '
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALENDRO_WERROR=ON \
          -DKALENDRO_BENCH=ON && cmake --build "$2" -j"$3"' _ "$here" "$out/main" "$jobs"; then
  ctest_stage main
  # The checks of .clang-tidy over the project's own sources, on the main build's commands
  # (GCC's flags, some of which clang does not know).
  if run_stage "tidy" run-clang-tidy -p "$out/main" -j"$jobs" -quiet \
       -extra-arg=-Wno-unknown-warning-option \
       "^$here/(base|console|terminal|eventfile|dates|screens|interchange|commands|testing|bus|tests|tools|bench)/"; then
    passed=$((passed + 1))
  else
    failures+=("tidy")
  fi
  counted+=("the clang-tidy check")
fi

if prepare "asan build" bash -c '
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Debug -DKALENDRO_WERROR=ON \
          -DKALENDRO_SANITIZE=ON && cmake --build "$2" -j"$3"' _ "$here" "$out/asan" "$jobs"; then
  ctest_stage asan
fi

# The optimised build that scripts/run.sh makes, tests and all: some compiler warnings
# appear only there.
prepare "release build" bash -c '
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKALENDRO_WERROR=ON \
          -DKALENDRO_TESTS=ON && cmake --build "$2" -j"$3"' \
  _ "$here" "$out/release" "$jobs"

if command -v clang++ >/dev/null; then
  if prepare "fuzz build" env CC=clang CXX=clang++ bash -c '
      cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Debug -DKALENDRO_WERROR=ON \
            -DKALENDRO_TESTS=OFF -DKALENDRO_FUZZ=ON && cmake --build "$2" -j"$3"' \
      _ "$here" "$out/fuzz" "$jobs"; then
    mapfile -t targets < <(find "$out/fuzz" -maxdepth 2 -type f -perm -u+x -name '*_fuzz' |
                           LC_ALL=C sort)
    ((${#targets[@]} > 0)) || failures+=("fuzz build made no fuzz target")
    counted+=("${#targets[@]} fuzz targets")
    for target in "${targets[@]}"; do
      name="fuzz $(basename "$target")"
      if run_stage "$name" "$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
           -rss_limit_mb=2048; then
        passed=$((passed + 1))
      else
        failures+=("$name")
      fi
    done
  fi
else
  echo "fuzz ... skipped: no clang++"
fi

joined=$(printf '%s, ' "${counted[@]}")
echo "counted: ${joined%, }"
summary="$passed passed, ${#failures[@]} failed"
((skipped == 0)) || summary+=", $skipped skipped"
if ((${#failures[@]} > 0)); then
  joined=$(printf '%s, ' "${failures[@]}")
  echo "$summary: ${joined%, }"
  exit 1
fi
echo "$summary"
