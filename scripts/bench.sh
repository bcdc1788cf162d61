#!/usr/bin/env bash
# Measures the extractor and the compactor side by side with GNU tar on the
# same files, with the cost of moving the bytes once (cp -r of the unpacked
# folder, cat of its files into one file, and a plain streaming copy of the
# archive through one 1 MiB buffer), and with what flushing the new archive
# to the disk costs. Prints the medians, their ratios and every side's peak
# memory as a table, the compactor's time per byte at 200 and at 20,000
# entries, the time of `pzk list` on archives whose records all share one
# name that runs without its NUL to the end, against their size, pzk put of
# one entry, and of one entry inside a nested archive, against the folder
# way and cat, pzk put --from of 1,000 files against the folder way and cat
# followed by sync, pzk extract of three entries of 20,000 against three
# runs of pzk cat -o, and then the micro-benchmarks.
#
#   scripts/bench.sh                 full sets (about 4.5 GiB of scratch space)
#   QUICK=1 scripts/bench.sh         smaller sets, for a first look
#   RUNS=9 BENCH_DIR=/mnt/x scripts/bench.sh
#
# RUNS: timed runs per command (default 7, 3 when QUICK=1), after one
# warm-up round; the commands take turns, one run each per round.
# BENCH_DIR: where the scratch folder goes (default $TMPDIR or /tmp).
# MICRO=0 skips the micro-benchmarks.
set -euo pipefail
export LC_ALL=C
case ${1-} in
  "") ;;
  -h | --help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "bench.sh takes no arguments (settings go in QUICK, RUNS, BENCH_DIR, MICRO); see --help" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# What the benchmark needs beyond the build: GNU time for the peak memory,
# GNU tar and coreutils for the comparison, Google Benchmark for the micro
# benchmarks.
bash scripts/install-deps.sh build
missing=()
for package in time tar coreutils libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)" >/dev/null
build=$root/build-bench
extractor=$build/extractor/extractor
compactor=$build/compactor/compactor
generator=$build/bench/make_bench_archive
companion=$build/companion/pzk

quick=${QUICK:-0}
if [ "$quick" = 1 ]; then
  runs=${RUNS:-3}
  sets=("200 x 256 KiB:200:262144" "20000 x 1 KiB:20000:1024" "1 x 64 MiB:1:67108864")
  shared_mib=(1 4 16)
else
  runs=${RUNS:-7}
  sets=("2000 x 256 KiB:2000:262144" "20000 x 1 KiB:20000:1024" "200000 x 100 B:200000:100"
        "1 x 1 GiB:1:1073741824")
  shared_mib=(1 2 4 8 16 32)
fi

parent=${BENCH_DIR:-${TMPDIR:-/tmp}}
mkdir -p "$parent"
scratch=$(mktemp -d "$parent/pzk-bench.XXXXXX")
trap 'cd / && rm -rf "$scratch"' EXIT
# A signal (a closed pipe too) ends the script through its exit, and so
# through the clean-up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 141' PIPE
trap 'exit 143' TERM
# Each set needs its archive, the unpacked folder, a tar of it and one
# output at a time: four times its size.
largest=0
for set in "${sets[@]}"; do
  IFS=: read -r _ count size <<<"$set"
  [ $((count * size)) -gt "$largest" ] && largest=$((count * size))
done
need_kib=$((largest * 9 / 2 / 1024 + 65536))
free_kib=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "Not enough room in $parent: $((need_kib / 1024)) MiB needed, $((free_kib / 1024)) MiB free" >&2
  exit 1
fi

results=$scratch/results
# The test suite's fault shim, asked to skip every flush: the compactor
# then shows what it would cost without putting the archive on the disk.
shim=$build/tests/libpzk_fault_shim.so
unflushed=(env "LD_PRELOAD=$shim" "PZK_FAULT=fsync:1:skip:always")
: >"$results"

# Every run starts from the same state: no output of an earlier run is left
# (a tool that overwrites pays for truncating), nothing is waiting to be
# written back.
clear_outputs() {
  rm -rf a x c src.pzk t.tar w
  mkdir x
  sync
}

# measure SET LABEL OUTPUT COMMAND...: one timed run; wall time in seconds
# and peak resident memory in KiB go to the results.
measure() {
  local set=$1 label=$2 output=$3
  shift 3
  clear_outputs
  local start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$scratch/memory" "$@" </dev/null >"$output"
  local end=$EPOCHREALTIME
  echo "$set|$label|$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }')|$(cat "$scratch/memory")" \
    >>"$results"
}

# make_set COUNT SIZE: the archive a.pzk, its unpacked folder src and src.tar.
make_set() {
  "$generator" a.pzk "$1" "$2"
  cp a.pzk src.pzk
  "$extractor" src.pzk </dev/null >/dev/null
  rm src.pzk
  "$compactor" src </dev/null >/dev/null
  cmp -s src.pzk a.pzk || { echo "The packed archive differs from the generated one" >&2; exit 1; }
  rm src.pzk
  tar -cf src.tar src
}

echo "Machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)," \
  "$(df -PT "$scratch" | awk 'NR == 2 { print $2 }') at $parent; $runs timed runs per command"
for set in "${sets[@]}"; do
  IFS=: read -r name count size <<<"$set"
  dir=$scratch/set
  mkdir -p "$dir"
  cd "$dir"
  echo "Set $name: generating..."
  make_set "$count" "$size"
  archive_size=$(stat -c %s a.pzk)
  echo "$name|archive|$archive_size" >>"$scratch/sizes"
  echo "$name|entries|$count" >>"$scratch/sizes"
  for round in $(seq 0 "$runs"); do
    # Round 0 warms the caches and is not counted.
    [ "$round" -eq 0 ] && tag=warm || tag=$name
    measure "$tag" extractor /dev/null "$extractor" a.pzk
    measure "$tag" "tar -xf" /dev/null tar -xf src.tar -C x
    measure "$tag" "cp -r" /dev/null cp -r src c
    measure "$tag" compactor /dev/null "$compactor" src
    measure "$tag" "tar -cf" /dev/null tar -cf t.tar src
    # The files' names go to cat through xargs: 200,000 of them do not fit
    # one command line.
    measure "$tag" cat w sh -c 'printf "%s\0" src/e*.bin | xargs -0 cat'
    # The compactor flushes its archive to the disk before it takes the old
    # one's place; the floor that does the same, and the compactor without.
    measure "$tag" "cat+sync" /dev/null sh -c 'printf "%s\0" src/e*.bin | xargs -0 cat >w && sync w'
    measure "$tag" "tar+sync" /dev/null sh -c 'tar -cf t.tar src && sync t.tar'
    measure "$tag" "compactor-noflush" /dev/null "${unflushed[@]}" "$compactor" src
    # cp and cat copy inside the kernel (copy_file_range); dd moves the
    # bytes through one reused 1 MiB buffer, read and write.
    measure "$tag" dd /dev/null dd if=a.pzk of=w bs=1M status=none
  done
  cd "$scratch"
  rm -rf "$dir"
done

# Scaling: the same 1 KiB entries, 200 of them and 20,000, packed in turns
# by the compactor and by tar -cf; each program's start with nothing to do
# shows its fixed cost. Short runs, so twice as many rounds.
echo "Scaling: generating..."
for count in 200 20000; do
  mkdir -p "$scratch/scale$count"
  cd "$scratch/scale$count"
  make_set "$count" 1024
  rm -f src.tar
  echo "scale $count|archive|$(stat -c %s a.pzk)" >>"$scratch/sizes"
done
for round in $(seq 0 $((2 * runs))); do
  for count in 200 20000; do
    cd "$scratch/scale$count"
    [ "$round" -eq 0 ] && tag=warm || tag="scale $count"
    measure "$tag" compactor /dev/null "$compactor" src
    measure "$tag" "tar -cf" /dev/null tar -cf t.tar src
  done
  [ "$round" -eq 0 ] && tag=warm || tag="start"
  measure "$tag" compactor /dev/null "$compactor"
  measure "$tag" "tar -cf" /dev/null tar -cf t.tar -T /dev/null
done
cd "$scratch"

# Shared names: archives of 1 to 32 MiB whose records, 625 per MiB (20,000
# at 32 MiB), all name one stored name that runs without its NUL to the end
# of the file. Each record asks whether the name ends before the file
# does: a reader that scanned afresh for each one would take the count
# times the size, so the time per byte would grow with the size.
echo "Shared names: generating..."
mkdir -p "$scratch/shared"
cd "$scratch/shared"
for mib in "${shared_mib[@]}"; do
  "$generator" --shared-name "s$mib.pzk" $((mib * 625)) $((mib * 1048576))
  echo "shared $mib MiB|archive|$((mib * 1048576))" >>"$scratch/sizes"
  echo "shared $mib MiB|entries|$((mib * 625))" >>"$scratch/sizes"
done
for round in $(seq 0 "$runs"); do
  for mib in "${shared_mib[@]}"; do
    [ "$round" -eq 0 ] && tag=warm || tag="shared $mib MiB"
    # The extractor would stop at every entry, so pzk list ends with 1.
    measure "$tag" "pzk list" /dev/null sh -c '"$0" list "$1"; [ $? -eq 1 ]' "$companion" "s$mib.pzk"
  done
done
cd "$scratch"

# One entry replaced: pzk put of one 256 KiB file into the archive of 2,000
# entries of 256 KiB (500 MiB), against the folder way (extract, copy the
# file over its entry's file, pack) and against cat of the archive, the
# floor of any rewrite. Each run starts from a fresh copy of the archive.
echo "One entry replaced: generating..."
mkdir -p "$scratch/put"
cd "$scratch/put"
put_count=2000
[ "$quick" = 1 ] && put_count=200
"$generator" a.pzk "$put_count" 262144
echo "put|archive|$(stat -c %s a.pzk)" >>"$scratch/sizes"
echo "put|entries|$put_count" >>"$scratch/sizes"
put_name=$("$companion" list a.pzk | awk 'NR == 1 { print $NF }')
head -c 262144 /dev/urandom >new.bin
fresh_copy() {
  rm -rf p p.pzk
  cp a.pzk p.pzk
}
for round in $(seq 0 "$runs"); do
  [ "$round" -eq 0 ] && tag=warm || tag=put
  fresh_copy
  measure "$tag" "pzk put" /dev/null "$companion" put p.pzk "$put_name" new.bin
  fresh_copy
  measure "$tag" "folder way" /dev/null sh -c \
    '"$0" p.pzk </dev/null >/dev/null && cp new.bin "p/$2" && "$1" p </dev/null >/dev/null' \
    "$extractor" "$compactor" "$put_name"
  measure "$tag" "cat" w cat a.pzk
done
rm -rf p p.pzk
cd "$scratch"

# One entry replaced inside a nested archive: an outer archive of entries
# of 256 KiB that holds, as its last entry, a nested archive of as many
# more (500 MiB in all, 50 MiB with QUICK=1). pzk put of one 256 KiB file
# of the nested archive, against the folder way at two levels (extract the
# outer archive, extract the nested one, copy the file over, pack the
# nested folder, pack the outer one) and against cat of the archive. The
# nested entry is added with pzk add, and before timing the script checks
# that both ways give the same bytes.
echo "One entry replaced in a nested archive: generating..."
mkdir -p "$scratch/nested"
cd "$scratch/nested"
nested_count=1000
[ "$quick" = 1 ] && nested_count=100
"$generator" a.pzk "$nested_count" 262144
"$generator" inner.pzk "$nested_count" 262144
nested_name=inner.pzk/$("$companion" list inner.pzk | awk 'NR == 1 { print $NF }')
"$companion" add a.pzk inner.bin inner.pzk --type 1
rm inner.pzk
echo "nested|archive|$(stat -c %s a.pzk)" >>"$scratch/sizes"
echo "nested|entries|$((2 * nested_count + 1))" >>"$scratch/sizes"
head -c 262144 /dev/urandom >new.bin
nested_folder_way() {
  "$extractor" p.pzk </dev/null >/dev/null &&
    (cd p && "$extractor" inner.pzk </dev/null >/dev/null && cp ../new.bin "inner/${nested_name#*/}" &&
      "$compactor" inner </dev/null >/dev/null) &&
    "$compactor" p </dev/null >/dev/null
}
fresh_copy
"$companion" put p.pzk "$nested_name" new.bin
mv p.pzk put.pzk
fresh_copy
nested_folder_way
cmp -s p.pzk put.pzk || { echo "pzk put into the nested archive differs from the folder way" >&2; exit 1; }
rm put.pzk
export -f nested_folder_way
export extractor compactor nested_name
for round in $(seq 0 "$runs"); do
  [ "$round" -eq 0 ] && tag=warm || tag=nested
  fresh_copy
  measure "$tag" "pzk put" /dev/null "$companion" put p.pzk "$nested_name" new.bin
  fresh_copy
  measure "$tag" "folder way" /dev/null bash -c nested_folder_way
  measure "$tag" "cat" w cat a.pzk
done
rm -rf p p.pzk
cd "$scratch"

# A mod in one step: pzk put --from of a folder that replaces every 20th
# entry (1,000 of 20,000 entries of 25.6 KiB, 500 MiB; 100 of 2,000 with
# QUICK=1) with files of other sizes, against the folder way (extract,
# copy the folder's files over, pack) and against cat of the archive
# followed by sync, the floor of a rewrite that reaches the disk as
# pzk put's does.
echo "Many entries replaced: generating..."
mkdir -p "$scratch/mod"
cd "$scratch/mod"
mod_count=20000
[ "$quick" = 1 ] && mod_count=2000
"$generator" a.pzk "$mod_count" 26214
echo "mod|archive|$(stat -c %s a.pzk)" >>"$scratch/sizes"
echo "mod|entries|$mod_count" >>"$scratch/sizes"
mkdir mod
"$companion" list a.pzk | awk 'NR % 20 == 1 { print $NF }' >names
n=0
while read -r name; do
  head -c $((26214 + n % 3 * 100)) /dev/urandom >"mod/$name"
  n=$((n + 1))
done <names
echo "mod|changed|$n" >>"$scratch/sizes"
for round in $(seq 0 "$runs"); do
  [ "$round" -eq 0 ] && tag=warm || tag=mod
  fresh_copy
  measure "$tag" "pzk put --from" /dev/null "$companion" put p.pzk --from mod
  fresh_copy
  measure "$tag" "folder way" /dev/null sh -c \
    '"$0" p.pzk </dev/null >/dev/null && cp mod/* p/ && "$1" p </dev/null >/dev/null' "$extractor" "$compactor"
  measure "$tag" "cat+sync" /dev/null sh -c 'cat a.pzk >w && sync w'
done
rm -rf p p.pzk
cd "$scratch"

# A few entries extracted: pzk extract of 3 entries (the first, the middle
# and the last) of an archive of 20,000 entries of 1 KiB, against three
# runs of pzk cat -o, one per entry. Both read the table and the names
# once per run; extract runs once.
echo "A few entries extracted: generating..."
mkdir -p "$scratch/pick"
cd "$scratch/pick"
"$generator" a.pzk 20000 1024
echo "pick|archive|$(stat -c %s a.pzk)" >>"$scratch/sizes"
echo "pick|entries|20000" >>"$scratch/sizes"
mapfile -t pick_names < <("$companion" list a.pzk | awk 'NR == 1 || NR == 10000 || NR == 20000 { print $NF }')
for round in $(seq 0 "$runs"); do
  [ "$round" -eq 0 ] && tag=warm || tag=pick
  measure "$tag" "pzk extract" /dev/null "$companion" extract a.pzk "${pick_names[@]}" -C x/out
  measure "$tag" "cat -o x3" /dev/null sh -c \
    '"$0" cat -o x/1 a.pzk "$1" && "$0" cat -o x/2 a.pzk "$2" && "$0" cat -o x/3 a.pzk "$3"' \
    "$companion" "${pick_names[@]}"
done
cd "$scratch"

echo
awk -F'|' -v runs="$runs" '
  function median(key,    n, i, j, t, v) {
    n = split(times[key], v, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) {
      t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
    }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  FILENAME ~ /sizes$/ {
    if ($2 == "entries") entries[$1] = $3; else if ($2 == "changed") changed[$1] = $3; else size[$1] = $3
    next
  }
  $1 == "warm" { next }
  {
    key = $1 "|" $2
    times[key] = times[key] (times[key] == "" ? "" : " ") $3
    if ($4 + 0 > peak[key] + 0) peak[key] = $4
    if (!($1 in seen)) { seen[$1] = 1; order[++sets] = $1 }
  }
  # One task done each way of `list` ("a|b|c") in the set: for each way the
  # median, its ratio to the way `base` and the peak memory.
  function ways_table(set, list, base,    ways, n, w, width, ratio, c, t) {
    n = split(list, ways, "|")
    width = 3
    for (w = 1; w <= n; w++) if (length(ways[w]) > width) width = length(ways[w])
    ratio = "ratio to " base
    printf "| %-" width "s | s         | %s | MiB    |\n", "way", ratio
    printf "|%s|-----------|%s|--------|\n", dashes(width + 2), dashes(length(ratio) + 2)
    c = median(set "|" base)
    for (w = 1; w <= n; w++) {
      t = median(set "|" ways[w])
      printf "| %-" width "s | %9.3f | %" length(ratio) ".2f | %6.1f |\n", ways[w], t, t / c, peak[set "|" ways[w]] / 1024
    }
  }
  function dashes(n,    text) {
    text = ""
    while (n-- > 0) text = text "-"
    return text
  }
  function row(set, tool, other, target,    a, b, ratio, limit, ok, shown) {
    a = median(set "|" tool); b = median(set "|" other); ratio = a / b
    # 32 MiB and the entry table and names (16 bytes and some 20 per entry).
    limit = 32 + entries[set] * 36 / 1048576
    if (target == "") {
      ok = "-"; shown = "-"
    } else {
      ok = (ratio <= target && peak[set "|" tool] / 1024 <= limit) ? "yes" : "NO"
      shown = sprintf("%.1f", target)
    }
    printf "| %-15s | %-17s | %-17s | %9.3f | %9.3f | %5.2f | %6s | %10.1f | %10.1f | %10.1f | %-3s |\n",
      set, tool, other, a, b, ratio, shown, peak[set "|" tool] / 1024, peak[set "|" other] / 1024, limit, ok
  }
  function scaling(tool, title,    start, small, large, ps, pl, qs, ql) {
    start = median("start|" tool)
    small = median("scale 200|" tool); large = median("scale 20000|" tool)
    ps = small / size["scale 200"] * 1e9; pl = large / size["scale 20000"] * 1e9
    qs = (small - start) / size["scale 200"] * 1e9; ql = (large - start) / size["scale 20000"] * 1e9
    printf "%s %.2f ns/byte at 200 entries (%.4f s), %.2f ns/byte at 20,000 entries (%.4f s), ratio %.2f%s\n",
      title, ps, small, pl, large, pl / ps, tool == "compactor" ? " (target 1.2)" : ""
    printf "%s less its fixed cost of %.4f s: %.2f and %.2f ns/byte, ratio %.2f\n",
      "                  ", start, qs, ql, ql / qs
  }
  END {
    print "| set             | tool              | against           | tool s    | other s   | ratio | target | tool MiB   | other MiB  | limit MiB  | met |"
    print "|-----------------|-------------------|-------------------|-----------|-----------|-------|--------|------------|------------|------------|-----|"
    for (i = 1; i <= sets; i++) {
      s = order[i]
      if (s ~ /^(scale|shared) / || s == "start" || s == "put" || s == "nested" || s == "mod" || s == "pick") continue
      small = entries[s] >= 20000
      row(s, "extractor", "tar -xf", small ? 1.0 : 0.6)
      row(s, "extractor", "cp -r", small ? "" : 1.1)
      row(s, "extractor", "dd", "")
      # Packing is held to each floor like for like: flushed against
      # flushed, unflushed against unflushed.
      row(s, "compactor", "tar -cf", "")
      row(s, "compactor", "tar+sync", small ? 1.0 : 0.6)
      row(s, "compactor", "cat+sync", small ? "" : 1.1)
      row(s, "compactor-noflush", "tar -cf", small ? 1.0 : 0.6)
      row(s, "compactor-noflush", "cat", small ? "" : 1.1)
      row(s, "compactor", "compactor-noflush", "")
      row(s, "dd", "cat", "")
    }
    print ""
    print "Times are medians of " runs " alternating runs, wall clock; MiB is the peak resident memory"
    print "(GNU time %M, largest of the runs); limit is 32 MiB and the entry table and names. cp -r and"
    print "cat copy inside the kernel; dd reads and writes through one 1 MiB buffer. The compactor flushes"
    print "its archive to the disk before the rename (cat+sync and tar+sync do the same); compactor-noflush is the"
    print "compactor with every flush skipped, and compactor / compactor-noflush what the flush costs."
    print ""
    scaling("compactor", "Scaling: compactor")
    scaling("tar -cf", "         tar -cf  ")
    print "(medians of " 2 * runs " alternating runs of 1 KiB entries; fixed cost: the program started with nothing to pack)"
    print ""
    print "Shared names: pzk list, every record naming one name without its NUL"
    print "| archive MiB | entries | pzk list s | ns/byte | MiB    |"
    print "|-------------|---------|------------|---------|--------|"
    for (i = 1; i <= sets; i++) {
      s = order[i]
      if (s !~ /^shared /) continue
      t = median(s "|pzk list")
      printf "| %11d | %7d | %10.4f | %7.2f | %6.1f |\n", size[s] / 1048576, entries[s], t, t / size[s] * 1e9,
        peak[s "|pzk list"] / 1024
    }
    print "(medians of " runs " alternating runs; MiB is the peak resident memory)"
    if ("put|pzk put" in times) {
      print ""
      printf "One entry replaced in %.0f MiB of %d entries:\n", size["put"] / 1048576, entries["put"]
      ways_table("put", "pzk put|folder way|cat", "cat")
      print "(medians of " runs " alternating runs; the folder way is extract, copy the file over, pack)"
    }
    if ("nested|pzk put" in times) {
      print ""
      printf "One entry replaced in a nested archive, %.0f MiB of %d entries at two levels:\n", size["nested"] / 1048576,
        entries["nested"]
      ways_table("nested", "pzk put|folder way|cat", "cat")
      print "(medians of " runs " alternating runs; the folder way extracts and packs at both levels)"
    }
    if ("mod|pzk put --from" in times) {
      print ""
      printf "Many entries replaced: %d of %d entries in %.0f MiB by one pzk put --from:\n", changed["mod"],
        entries["mod"], size["mod"] / 1048576
      ways_table("mod", "pzk put --from|folder way|cat+sync", "cat+sync")
      print "(medians of " runs " alternating runs; target: pzk put --from at most 1.1 times cat+sync)"
    }
    if ("pick|pzk extract" in times) {
      print ""
      printf "Three entries extracted from %d entries (%.0f MiB):\n", entries["pick"], size["pick"] / 1048576
      ways_table("pick", "pzk extract|cat -o x3", "cat -o x3")
      print "(medians of " runs " alternating runs; cat -o x3 is three runs of pzk cat -o, one per entry)"
    }
  }
' "$scratch/sizes" "$results"

if [ "${MICRO:-1}" != 0 ]; then
  echo
  "$build/bench/micro_benchmarks" --benchmark_min_time=0.2
fi
