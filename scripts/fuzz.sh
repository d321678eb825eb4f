#!/usr/bin/env bash
# Installs clang and its fuzzer and sanitizer runtimes when they are missing, builds the fuzz
# targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz/
# and runs each, one after another, for the given number of seconds (60 when not given). Each
# target's corpus grows in build-fuzz/corpus/<target>, seeded from the examples and the test
# fixtures. A crash, a hang or a failed property stops the script; the input that caused it is
# left in build-fuzz/findings/.
#   scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build_dir=build-fuzz

bash scripts/bootstrap.sh --build clang libclang-rt-14-dev libexpat1-dev
cmake -S . -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF
cmake --build "$build_dir" -j "$(nproc)"

corpus=$build_dir/corpus
findings=$build_dir/findings
mkdir -p "$corpus"/{reader,options,path,writer,utf8,stream} "$findings"

# Little-endian 16-bit length as printf escapes.
u16() {
    printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255))
}

# The reader target reads: code page (bit 2: read as with --utf8), repeat count, prefix length,
# middle length, then the prefix, the middle part and the suffix.
reader_seed() {
    local name=$1 prefix=$2 middle=$3 repeats=$4 suffix=$5 selector=${6:-00}
    # Lengths in bytes, whatever the caller's locale.
    local LC_ALL=C
    {
        printf "\\x$selector"
        printf "\\x$(printf %02x "$repeats")"
        printf "$(u16 ${#prefix})$(u16 ${#middle})"
        printf '%s%s%s' "$prefix" "$middle" "$suffix"
    } >"$corpus/reader/$name"
}

# A folder without files of a kind gives no seeds of that kind.
shopt -s nullglob
for script in examples/*.txt tests/fixtures/*/*.txt; do
    name=$(basename "$(dirname "$script")")-$(basename "$script")
    size=$(stat -c %s "$script")
    { printf "\\x00\\x00$(u16 "$size")\\x00\\x00"; cat "$script"; } >"$corpus/reader/$name"
    { printf '\x00'; cat "$script"; } >"$corpus/options/$name"
done
# The stream target reads the settings (bit 0: Japanese code page, bit 1: read as with --utf8),
# then the file: every input the repository holds, and files past the scan window, the read
# pieces and the saver's buffer.
for file in examples/* tests/fixtures/*/*; do
    { printf '\x00'; cat "$file"; } >"$corpus/stream/$(basename "$(dirname "$file")")-$(basename "$file")"
done
stream_seed() {
    local name=$1 selector=$2
    { printf "\\x$selector"; cat; } >"$corpus/stream/$name"
}
{
    printf '[Script]\r\n[Options]\r\nOne hit=1\r\n'
    for i in {1..2500}; do printf '[Search]\r\ns%d\r\n[Replace]\r\nr%d\r\n' "$i" "$i"; done
    printf '[Path]\r\nC:\\Data\\*.txt\r\n'
} | stream_seed many-expressions 00
{
    printf '[Script]\r\n[Search]\r\n'
    for i in {1..1500}; do printf 'text of a long search block, line %d [x] \\[Search] & < >\r\n' "$i"; done
    printf '[Replace]\r\nr\r\n[End of Quorvane Script]\r\n'
} | stream_seed long-search 00
for i in {1..2600}; do printf 'search line %d \x82\xa0\r\nreplacement %d\r\n\r\n' "$i" "$i"; done |
    stream_seed line-pairs-932 01
for i in {1..4400}; do printf 'search %d caf\xc3\xa9\nreplacement\n' "$i"; done |
    stream_seed line-pairs-utf8 02
# Units longer than a window, and a long run of unrecognised brackets between sections: each
# middle part is repeated 256 times.
line=$(printf 'text of a long block [x] \\[Search] more%.0s' {1..4})$'\r\n'
reader_seed long-search $'[Script]\r\n[Search]\r\n' "$line" 255 \
    $'[Replace]\r\nnew\r\n[End of Quorvane Script]\r\n'
reader_seed long-path $'[Script]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[Path]\r\nC:\\' \
    "$(printf 'Data folder %.0s' {1..12})\\" 255 $'*.txt\r\n[End of Quorvane Script]\r\n'
# UTF-8 without a mark, read as with --utf8, with letters beyond the first window.
reader_seed utf8-unmarked $'[Script]\r\n[Search]\r\ncaf\xc3\xa9\r\n[Replace]\r\nb\r\n[Path]\r\nC:\\' \
    "$(printf 'Donn\xc3\xa9es %.0s' {1..12})\\" 255 $'*.txt\r\n[End of Quorvane Script]\r\n' 04
reader_seed skipped-brackets $'[Script]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n' \
    "$(printf '[note] [Sea] [Pat [x] %.0s' {1..6})"$'\r\n' 255 $'[Search]\r\nc\r\n[Replace]\r\nd\r\n'
# Path pieces: C: \ Data \ *.txt, then Sub \ *.txt, then * . x ; * . x.
printf '\x00\x04\x0d\x04\x0b' >"$corpus/path/drive-folder-mask"
printf '\x0f\x04\x0b' >"$corpus/path/relative"
printf '\x09\x07\x11\x0c\x09\x07\x11' >"$corpus/path/list"
printf '\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff' >"$corpus/writer/full"
printf '\x89\x41\x26\x0d\x0a\x00' >"$corpus/writer/small"
# Long runs: a search text of 32 KB and one byte; a folder of 64 KB less one and a mask of
# 16 KB and one.
printf '\x01\x02\xff\x01\x05\x41\x3c' >"$corpus/writer/long-search"
printf '\x08\x00\x00\x00\x00\x00\x01\xff\x02\x03\x41\x02\xff\x00\x05\x41\x3c' \
    >"$corpus/writer/long-path"

# Decoding and saving from UTF-8: the code page's selector byte, then the text (UTF-8 with bad
# sequences; Western; Japanese with a lead byte cut by the end).
printf '\x00caf\xc3\xa9 <b>&amp;\r\n\xed\xa0\x80\xf0\x9f\x98\x80\xef\xbf\xbf\xc0' >"$corpus/utf8/utf8"
printf '\x01\x80\xe9 & < \x01\x9f' >"$corpus/utf8/western"
printf '\x08a\x82\xa0b\xff\x82' >"$corpus/utf8/japanese"

# Standard input is converted through a scratch file per input: a memory-backed temporary
# folder keeps that cheap.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
    local target=$1
    shift
    echo "fuzz: $target for ${seconds}s"
    nice -n 10 "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/$target-" "$@" \
        "$corpus/$target" 2>"$build_dir/fuzz-$target.log" || {
        tail -n 60 "$build_dir/fuzz-$target.log"
        echo "fuzz: $target failed; the input is in $findings/"
        exit 1
    }
    grep -E '^stat::number_of_executed_units|DONE' "$build_dir/fuzz-$target.log" || true
}

run_target reader -max_len=20000 -dict=fuzz/reader.dict
run_target options -dict=fuzz/options.dict
run_target path
run_target writer
run_target utf8
run_target stream -max_len=140000 -dict=fuzz/reader.dict
echo "fuzz: every target ran ${seconds}s without a finding"
