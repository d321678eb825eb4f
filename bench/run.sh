#!/usr/bin/env bash
# Builds qvconvert for release with the workload generator, generates the workloads in a
# temporary folder and times qvconvert against a floor in alternating runs, so that both see the
# same machine: copying the same input files with cp (the I/O floor), or, in the rows that say
# "qvfloor", the safe floor: qvfloor (bench/SafeFloor.cpp) making for each file the system calls
# of qvconvert's safe path (the folder opened once, the input opened relative to it, an unnamed
# output with the input's owner and bits, named by a link or renamed over the old output) with
# the bytes copied instead of converted, on a copy of the same files. Prints one line per
# workload: the median wall times with their minimum and maximum, the ratio of the medians with
# the least and greatest ratio of one run, qvconvert's peak resident memory and its median CPU
# time (user and system, of all its threads: a long script's document is written on a second
# core). The batch is also converted once more over its existing outputs, which must not take
# much longer than writing them fresh, and with the names a shell makes of *.txt, which must not
# take much longer than the quoted mask. Against the safe floor the batch must take at most 1.25
# times as long fresh and 1.15 times over existing outputs.
# The large sectioned script and the large line pairs (64 MB each) must convert within 8 times
# their cp (4 is the aim) with a peak memory under 64 MB, a script of 64 MB of small expressions
# (about 110 bytes each, Western code page text with accented letters, the flags /W, /IX and /R3
# in turn, an [Options] block, a [Path] every 50) within 4 times its cp, and a script of 1 GiB of
# ordinary expressions, timed once, with a peak memory under 64 MB: the conversion streams.
# Then, as the floor for building a document in memory, the time to touch fresh memory of the
# large input's size and of four times it. Then the instruction counts (callgrind, the same on
# every run whatever else the machine does): per file, a batch of 1000 scripts of 2 KB less an
# empty run's (the same command on a folder with no matching file), divided by 1000 (40000 at
# most); per expression, an 8 MB script of small expressions less an empty run's, divided by its
# expressions (2000 at most). Last, the scaling table (qvscaling): for each kind of long unit a
# script may hold, the conversion time at n and at 4n bytes and their ratio, which stays under 5
# when the work is linear in the unit's size.
#   bench/run.sh [--runs N] [--batch] [--count] [--micro] [--scaling] [--windows] [--check]
#     --runs N    timed runs per workload (default 5; 1 with --windows, where a run of the
#                 batch takes minutes)
#     --batch     only the rows of the 10000-file batch
#     --count     only the instruction counts, per file and per expression (a minute or two)
#     --micro     afterwards run the benchmark of the hot operations (qvbench)
#     --scaling   only the scaling table; its exit status is 1 when a ratio is 5 or more
#     --windows   the same workloads converted by the Windows program (build-windows/qvconvert.exe,
#                 which scripts/windows.sh builds) under Wine, against cp: times and ratios only,
#                 as peak memory under Wine says nothing about the program; no row against the
#                 safe floor (qvfloor makes Linux's calls), no row from the names a shell makes (a
#                 Windows command line holds 32767 characters at most), no memory floor, no
#                 instruction counts, no scaling table
#     --check     exit status 1 when a row with a target ("1.5 at most", "under 64 MB", a scaling
#                 ratio under 5) misses it; each missed row says "MISSED" in any case
# Needs root on a machine without GNU time, Google Benchmark or valgrind, to install them.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=
check=false
missed=0
micro=false
scalingOnly=false
batchOnly=false
countOnly=false
windows=false
while (($# > 0)); do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --micro) micro=true; shift ;;
    --scaling) scalingOnly=true; shift ;;
    --batch) batchOnly=true; shift ;;
    --count) countOnly=true; shift ;;
    --windows) windows=true; shift ;;
    --check) check=true; shift ;;
    *)
        echo "usage: bench/run.sh [--runs N] [--batch] [--count] [--micro] [--scaling] [--windows]" \
            "[--check]" >&2
        exit 2
        ;;
    esac
done
if [[ -z $runs ]] && $windows; then
    runs=1
elif [[ -z $runs ]]; then
    runs=5
fi

missing=()
for package in time libbenchmark-dev valgrind; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    echo "bench: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash scripts/bootstrap.sh

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=ON >/dev/null
if $scalingOnly; then
    cmake --build "$build" -j "$(nproc)" --target qvscaling >/dev/null
    exec "$build/bench/qvscaling"
fi
if $countOnly && $windows; then
    echo "bench: the instruction counts are the Linux program's: --count takes no --windows" >&2
    exit 2
fi
if $windows; then
    # The generator is the Linux one; the converter is the Windows build that scripts/windows.sh
    # configured, brought up to date.
    if [[ ! -f build-windows/build.ninja ]]; then
        echo "bench: no Windows build in build-windows: run scripts/windows.sh once first" >&2
        exit 2
    fi
    cmake --build "$build" -j "$(nproc)" --target qvgenerate >/dev/null
    cmake --build build-windows -j "$(nproc)" --target qvconvert >/dev/null
    qvconvert=$PWD/build-windows/qvconvert.exe
    # The Wine set-up of scripts/windows.sh: its prefix, quiet, with a server kept running for
    # the whole benchmark so that each run does not start one.
    export WINEPREFIX=$PWD/build-windows/wineprefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES=winemenubuilder.exe=d
    mkdir -p "$WINEPREFIX"
    wineserver -p 2>/dev/null || true
    /usr/lib/wine/wine64 cmd /c exit 0 </dev/null >/dev/null 2>&1
else
    programs=(qvconvert qvgenerate)
    if ! $countOnly; then
        programs+=(qvbench qvtouch qvscaling qvfloor)
    fi
    cmake --build "$build" -j "$(nproc)" --target "${programs[@]}" >/dev/null
    qvconvert=$PWD/$build/qvconvert
fi
generate=$PWD/$build/bench/qvgenerate
touch=$PWD/$build/bench/qvtouch
safeFloor=$PWD/$build/bench/qvfloor

work=$(mktemp -d "${TMPDIR:-/tmp}/qvbench.XXXXXX")
cleanUp() {
    rm -rf "$work"
    if $windows; then
        wineserver -k >/dev/null 2>&1 || true
    fi
}
trap cleanUp EXIT
# The Western code page for scripts without a byte-order mark, whatever the caller's locale.
export LC_ALL=C.UTF-8

echo "bench: generating the workloads in $work"
# For the counts: 1000 scripts of the batch's kind in a folder of their own (a listing of the
# 10000 would count too), a folder where *.txt names nothing, 8 MB of small expressions.
counted=false
if ! $windows && ! $batchOnly; then
    counted=true
    mkdir "$work/count" "$work/empty" "$work/small8"
    "$generate" batch "$work/count" 1000 1 >/dev/null
    smallExpressions=$("$generate" small "$work/small8/small.txt" 8388608 5 | cut -d' ' -f1)
fi
if ! $countOnly; then
    mkdir "$work/batch"
    "$generate" batch "$work/batch" 10000 1 >/dev/null
fi
if ! $countOnly && ! $batchOnly; then
    mkdir "$work/large" "$work/pairs" "$work/small"
    "$generate" sectioned "$work/large/large.txt" 67108864 100000 2 >/dev/null
    "$generate" pairs "$work/pairs/pairs.txt" 67108864 3 >/dev/null
    "$generate" small "$work/small/small.txt" 67108864 6 >/dev/null
fi

now() { date +%s%N; }

# Converts the files that `pattern` (a glob in `folder`) names: the quoted mask, or with `expand`
# "yes" the names the shell makes of it, one argument each. On Linux GNU time writes the peak
# resident memory and the user and system CPU seconds to $work/rss; the Windows program runs
# under Wine in the folder.
runConverter() {
    local folder="$1" pattern="$2" expand="${3:-no}"
    if $windows; then
        (cd "$folder" && /usr/lib/wine/wine64 "$qvconvert" "$pattern" >/dev/null 2>&1)
    elif [[ $expand == yes ]]; then
        (cd "$folder" &&
            /usr/bin/time -f '%M %U %S' -o "$work/rss" "$qvconvert" $pattern >/dev/null 2>&1)
    else
        /usr/bin/time -f '%M %U %S' -o "$work/rss" "$qvconvert" "$folder/$pattern" >/dev/null 2>&1
    fi
}

# Prints the median, the minimum and the maximum of the numbers on standard input.
summary() {
    sort -g | awk '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%s %s %s\n", m, v[1], v[NR] }'
}

# The floor's turn of a run on the files that `pattern` (a glob in `folder`) names. With
# `floorKind` "cp", cp of the files into a fresh folder, or with `replace` "yes" over copies it
# made before, freeing their blocks as the replaced outputs' are freed. With "safe", qvfloor on
# the copies in $work/safe, with its earlier outputs removed, or with `replace` "yes" kept, so
# that it replaces each of them. Sets floorNs.
floorTurn() {
    local folder="$1" pattern="$2" replace="$3" floorKind="$4" start
    if [[ $floorKind == safe ]]; then
        if [[ $replace != yes ]]; then
            rm -f "$work/safe"/*.qvk
        elif ! compgen -G "$work/safe/*.qvk" >/dev/null; then
            "$safeFloor" "$work/safe" "$pattern" >/dev/null
        fi
        sync
        start=$(now)
        "$safeFloor" "$work/safe" "$pattern" >/dev/null
        floorNs=$(($(now) - start))
        return
    fi
    if [[ $replace != yes ]] || [[ ! -d "$work/floor-replaced" ]]; then
        rm -rf "$work/floor" "$work/floor-replaced"
        mkdir "$work/floor"
        if [[ $replace == yes ]]; then
            (cd "$folder" && cp -- $pattern "$work/floor/")
            mv "$work/floor" "$work/floor-replaced"
        fi
    fi
    local into="$work/floor"
    [[ $replace == yes ]] && into="$work/floor-replaced"
    sync
    start=$(now)
    (cd "$folder" && cp -- $pattern "$into/")
    floorNs=$(($(now) - start))
}

# Times the floor (`floorKind`: "cp" or "safe", see floorTurn) and qvconvert on the files that
# `pattern` (a glob in `folder`) names, the page cache written back before each timed command.
# qvconvert's outputs of the previous run are removed first (with `replace` "yes" they are kept,
# so that it replaces every one of them). With `expand` "yes" qvconvert gets the names the shell
# makes of the pattern in the folder, one argument each, instead of the quoted mask. Sets floor,
# convert, ratio and peak (in KB, 0 under Wine).
measure() {
    local folder="$1" pattern="$2" replace="${3:-no}" expand="${4:-no}" floorKind="${5:-cp}"
    local floors=() converts=() ratios=() cpus=() peakKb=0 start rss user system
    if [[ $floorKind == safe ]]; then
        rm -rf "$work/safe"
        mkdir "$work/safe"
        (cd "$folder" && cp -- $pattern "$work/safe/")
    fi
    for ((run = 0; run < runs; run++)); do
        local floorNs=0 convertNs=0
        for turn in 0 1; do
            # Alternate which of the two goes first.
            if (((run + turn) % 2 == 0)); then
                floorTurn "$folder" "$pattern" "$replace" "$floorKind"
            else
                if [[ $replace == yes ]]; then
                    if ! compgen -G "$folder/*.qvk" >/dev/null; then
                        runConverter "$folder" "$pattern" || true
                    fi
                else
                    rm -f "$folder"/*.qvk
                fi
                sync
                start=$(now)
                runConverter "$folder" "$pattern" "$expand"
                convertNs=$(($(now) - start))
                if ! $windows; then
                    read -r rss user system < <(tail -n 1 "$work/rss")
                    cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.0f", (u + s) * 1000 }')")
                    if ((rss > peakKb)); then
                        peakKb=$rss
                    fi
                fi
            fi
        done
        floors+=("$(awk -v n="$floorNs" 'BEGIN { printf "%.1f", n / 1e6 }')")
        converts+=("$(awk -v n="$convertNs" 'BEGIN { printf "%.1f", n / 1e6 }')")
        ratios+=("$(awk -v a="$convertNs" -v b="$floorNs" 'BEGIN { printf "%.2f", a / b }')")
    done
    rm -rf "$work/safe"
    floor=$(printf '%s\n' "${floors[@]}" | summary)
    convert=$(printf '%s\n' "${converts[@]}" | summary)
    ratio=$(printf '%s\n' "${ratios[@]}" | summary)
    peak=$peakKb
    cpu=-
    if ((${#cpus[@]} > 0)); then
        cpu=$(printf '%s\n' "${cpus[@]}" | summary | cut -d' ' -f1)
    fi
}

inputBytes() {
    local folder="$1" pattern="$2"
    (cd "$folder" && cat -- $pattern | wc -c)
}

# The median of a "median min max" text.
median() { echo "${1%% *}"; }

# Prints a target's line: `text` with the measured `value` (printf `format`) where its "|"
# stands, and ": MISSED", counted in `missed`, when the value is not `how` ("at most" or
# "under") `bound`.
target() {
    local text="$1" value="$2" format="$3" how="$4" bound="$5"
    local verdict=""
    if awk -v v="$value" -v b="$bound" -v how="$how" \
        'BEGIN { exit !(how == "under" ? v >= b : v > b) }'; then
        verdict=": MISSED"
        missed=$((missed + 1))
    fi
    printf "%s $format %s%s\n" "${text%%|*}" "$value" "${text#*|}" "$verdict"
}
ratioTarget() {
    local what="$1" ratio="$2" most="$3" aim="${4:-}"
    target "$what takes|times cp (median; $most at most${aim:+, aim $aim})" "$ratio" %.2f \
        "at most" "$most"
}
memoryTarget() {
    local what="$1" peakKb="$2"
    if ! $windows; then
        target "$what peaks at|MB of memory (under 64 MB)" \
            "$(awk -v k="$peakKb" 'BEGIN { printf "%.1f", k / 1024 }')" %.1f under 64
    fi
}
# With --check a missed target fails the run; otherwise the scaling table's status is the run's.
finish() {
    local status=$1
    if $check && ((missed > 0 || status != 0)); then
        echo "bench: a row missed its target"
        exit 1
    fi
    exit "$status"
}

# The instructions callgrind counts in one run of qvconvert (all its threads) on the files that
# `pattern` (a glob in `folder`) names, written fresh.
instructions() {
    local folder="$1" pattern="$2"
    rm -f "$folder"/*.qvk "$work/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        --log-file="$work/valgrind.log" "$qvconvert" "$folder/$pattern" >/dev/null 2>&1 || true
    if ! grep -q '^summary:' "$work/callgrind.out" 2>/dev/null; then
        echo "bench: callgrind counted nothing:" >&2
        cat "$work/valgrind.log" >&2
        return 1
    fi
    awk '/^summary:/ { print $2 }' "$work/callgrind.out"
}
# The counts per file and per expression, each run's less an empty run's. Sets perFile and
# perExpression.
countRows() {
    local empty batch small
    empty=$(instructions "$work/empty" '*.txt')
    batch=$(instructions "$work/count" '*.txt')
    small=$(instructions "$work/small8" '*.txt')
    perFile=$(awk -v b="$batch" -v e="$empty" 'BEGIN { printf "%.0f", (b - e) / 1000 }')
    perExpression=$(awk -v s="$small" -v e="$empty" -v n="$smallExpressions" \
        'BEGIN { printf "%.0f", (s - e) / n }')
    echo
    echo "instructions (callgrind), less an empty run's: the same command on a folder where" \
        "*.txt names nothing"
    printf '%-28s %14s %14s %12s  %s\n' workload instructions "less empty" each "of"
    printf '%-28s %14s\n' "empty run" "$empty"
    printf '%-28s %14s %14s %12s  %s\n' "batch 1000 x 2 KB" "$batch" "$((batch - empty))" \
        "$perFile" "1000 files"
    printf '%-28s %14s %14s %12s  %s\n' "small expressions 8 MB" "$small" "$((small - empty))" \
        "$perExpression" "$smallExpressions expressions"
}
countTargets() {
    target "converting a script of the batch of 1000 takes|instructions (less an empty run's; 40000 at most)" \
        "$perFile" %.0f "at most" 40000
    target "converting a small expression takes|instructions (less an empty run's; 2000 at most)" \
        "$perExpression" %.0f "at most" 2000
}
if $countOnly; then
    countRows
    countTargets
    finish 0
fi

if $windows; then
    echo "the Windows program under Wine: $qvconvert"
else
    echo "floor: cp of the same files, or in the rows that say qvfloor, qvfloor's safe path"
fi
printf '\n%-28s %9s  %-26s %-26s %-22s %9s %9s %9s\n' workload "input MB" \
    "floor ms: median [min max]" "qvconvert ms: med [min max]" "ratio: median [min max]" \
    "peak MB" "peak/in" "CPU ms"
# A row: `name`, then what measure takes.
report() {
    local name="$1" folder="$2" pattern="$3" replace="${4:-no}" expand="${5:-no}"
    local floorKind="${6:-cp}" bytes
    bytes=$(inputBytes "$folder" "$pattern")
    measure "$folder" "$pattern" "$replace" "$expand" "$floorKind"
    awk -v name="$name" -v bytes="$bytes" -v floor="$floor" -v convert="$convert" \
        -v ratio="$ratio" -v peak="$peak" -v cpu="$cpu" -v windows="$windows" 'BEGIN {
        split(floor, f, " "); split(convert, c, " "); split(ratio, r, " ")
        printf "%-28s %9.1f  %7.1f [%6.1f %7.1f]    %7.1f [%6.1f %7.1f]    %5.2f [%5.2f %5.2f]",
            name, bytes / 1048576, f[1], f[2], f[3], c[1], c[2], c[3], r[1], r[2], r[3]
        if (windows == "true") printf "    %9s %9s %9s\n", "-", "-", "-"
        else printf "    %9.1f %9.2f %9s\n", peak / 1024, peak * 1024 / bytes, cpu }'
}

report "batch 10000 x 2 KB" "$work/batch" '*.txt'
freshConvert=$convert
freshRatio=$ratio
if ! $windows; then
    report "batch 10000 qvfloor" "$work/batch" '*.txt' no no safe
    safeFreshRatio=$ratio
fi
report "batch 10000 replaced" "$work/batch" '*.txt' yes
replacedConvert=$convert
replacedRatio=$ratio
if ! $windows; then
    report "batch 10000 replaced qvfloor" "$work/batch" '*.txt' yes no safe
    safeReplacedRatio=$ratio
    report "batch 10000 expanded" "$work/batch" '*.txt' no yes
    expandedConvert=$convert
fi
report "batch 1000 of them" "$work/batch" 'script00*.txt'

# The rows with a target, each counted in `missed` when it misses it.
targets() {
    ratioTarget "converting the batch" "$(median "$freshRatio")" 1.1
    target "replacing the 10000 outputs takes|times cp writing over as many existing files (median; 1.5 at most)" \
        "$(median "$replacedRatio")" %.2f "at most" 1.5
    awk -v r="$(median "$replacedConvert")" -v f="$(median "$freshConvert")" 'BEGIN {
        printf "replacing the 10000 outputs of the batch takes %.2f times converting it fresh (medians)\n",
            r / f }'
    if ! $windows; then
        target "converting the batch takes|times qvfloor (median; 1.25 at most)" \
            "$(median "$safeFreshRatio")" %.2f "at most" 1.25
        target "replacing the 10000 outputs takes|times qvfloor replacing as many (median; 1.15 at most)" \
            "$(median "$safeReplacedRatio")" %.2f "at most" 1.15
        target "the 10000 names a shell makes of *.txt take|times the quoted mask (medians; 1.2 at most)" \
            "$(awk -v e="$(median "$expandedConvert")" -v f="$(median "$freshConvert")" \
                'BEGIN { printf "%.2f", e / f }')" %.2f "at most" 1.2
    fi
    if ! $batchOnly; then
        ratioTarget "converting the large sectioned script" "$(median "$sectionedRatio")" 8 4
        memoryTarget "converting the large sectioned script" "$sectionedPeak"
        ratioTarget "converting the large line pairs" "$(median "$pairsRatio")" 8 4
        memoryTarget "converting the large line pairs" "$pairsPeak"
        ratioTarget "converting 64 MB of small expressions" "$(median "$smallRatio")" 4
        memoryTarget "converting the script of 1 GiB" "$longPeak"
    fi
    if $counted; then
        countTargets
    fi
}
runsLine() {
    local long="" safe=""
    if ! $batchOnly && ((runs != 1)); then
        long=" (the 1 GiB script: 1)"
    fi
    if ! $windows; then
        safe=" (for qvfloor a copy of them)"
    fi
    echo "runs per workload: $runs$long; the same files for cp and qvconvert$safe, alternating" \
        "in each run"
}
if $batchOnly; then
    runsLine
    targets
    finish 0
fi
report "large sectioned 64 MB" "$work/large" '*.txt'
largeFloor=$floor
sectionedRatio=$ratio
sectionedPeak=$peak
report "large line pairs 64 MB" "$work/pairs" '*.txt'
pairsRatio=$ratio
pairsPeak=$peak
report "small expressions 64 MB" "$work/small" '*.txt'
smallRatio=$ratio

# A script of 1 GiB of ordinary expressions (as dense as the large one), converted once: its
# memory must not grow with it. Its files are removed right after.
longRow() {
    local runs=1
    mkdir "$work/long"
    "$generate" sectioned "$work/long/long.txt" 1073741824 1600000 4 >/dev/null
    report "long script 1 GiB" "$work/long" '*.txt'
    longPeak=$peak
    rm -rf "$work/long" "$work/floor"
}
longRow

if $windows; then
    runsLine
    targets
    finish 0
fi

# The memory floor: only taking fresh memory and touching each page of it, as much as the large
# input holds and four times that (its text as the wide characters the model holds), set
# against the cp of the large input.
touchRow() {
    local name="$1" bytes="$2"
    local times=() start
    for ((run = 0; run < runs; run++)); do
        start=$(now)
        "$touch" "$bytes"
        times+=("$(awk -v n="$(($(now) - start))" 'BEGIN { printf "%.1f", n / 1e6 }')")
    done
    awk -v name="$name" -v bytes="$bytes" -v floor="$largeFloor" \
        -v touched="$(printf '%s\n' "${times[@]}" | summary)" 'BEGIN {
        split(floor, f, " "); split(touched, t, " ")
        printf "%-28s %9.1f  %7.1f [%6.1f %7.1f]    %7.1f [%6.1f %7.1f]    %5.2f\n",
            name, bytes / 1048576, f[1], f[2], f[3], t[1], t[2], t[3], t[1] / f[1] }'
}
echo
echo "memory floor: fresh memory touched page by page, against cp of the large input"
largeBytes=$(inputBytes "$work/large" '*.txt')
touchRow "touch 1x large input" "$largeBytes"
touchRow "touch 4x large input" "$((largeBytes * 4))"
countRows
echo
runsLine
targets

echo
scaling=0
"$PWD/$build/bench/qvscaling" || scaling=$?

if $micro; then
    echo
    "$PWD/$build/bench/qvbench" --benchmark_min_time=0.2
fi
finish "$scaling"
