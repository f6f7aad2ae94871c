#!/usr/bin/env bash
# Configures build-san: clang with AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets and the tests in one folder, so each object is compiled once for both. -O1 with line
# tables is what the sanitizers' reports need, at half the compile time of -O2 -g.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
configure build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQINGHE_SANITIZE=ON -DQINGHE_FUZZ=ON
