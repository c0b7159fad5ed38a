#!/usr/bin/env bash
# Builds everything from nothing and runs every test: the unit and end-to-end tests, a
# sanitizer build of them, and a short run of each fuzz target.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
bash "$here/scripts/deps.sh"

out="$here/build-test"
rm -rf "$out"
cmake -S "$here" -B "$out/main" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALENDRO_WERROR=ON \
      -DKALENDRO_BENCH=ON
cmake --build "$out/main" -j"$jobs"
(cd "$out/main" && ctest --output-on-failure -j"$jobs" --timeout 300)

cmake -S "$here" -B "$out/asan" -DCMAKE_BUILD_TYPE=Debug -DKALENDRO_WERROR=ON \
      -DKALENDRO_SANITIZE=ON
cmake --build "$out/asan" -j"$jobs"
(cd "$out/asan" && ctest --output-on-failure -j"$jobs" --timeout 300)

if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$out/fuzz" -DCMAKE_BUILD_TYPE=Debug \
      -DKALENDRO_TESTS=OFF -DKALENDRO_FUZZ=ON
  cmake --build "$out/fuzz" -j"$jobs"
  for target in $(find "$out/fuzz" -maxdepth 2 -type f -perm -u+x -name '*_fuzz'); do
    echo "fuzzing $(basename "$target") for ${KALENDRO_FUZZ_SECONDS:-20} s"
    "$target" -max_total_time="${KALENDRO_FUZZ_SECONDS:-20}" -print_final_stats=1 \
        -rss_limit_mb=2048 </dev/null
  done
fi
