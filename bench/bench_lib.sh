# What every benchmark shares: timing whole processes, pairs of runs that take turns, the median
# of the pairs' ratios with its spread, and the verdict against a goal. Source it; it defines
# functions only.
#
#   bench_pairs RUNS OURS THEIRS      runs the two (commands or shell functions) RUNS times each,
#                                     in turns (the first of a pair alternates), and fills the
#                                     arrays BENCH_OURS, BENCH_THEIRS (seconds) and BENCH_RATIOS
#                                     (ours / theirs of each pair), and the same of the processor
#                                     seconds in BENCH_CPU_OURS, BENCH_CPU_THEIRS, BENCH_CPU_RATIOS
#   bench_report LABEL GOAL [cpu]     prints the medians, the median ratio with its spread and
#                                     PASS when that ratio is at most GOAL, MISS otherwise (of the
#                                     processor seconds with "cpu")
#   bench_report_beside LABEL WHY     the same figure without a goal of its own, for a peer run
#                                     as its users run it beside the pairing of equal work that
#                                     carries the goal (WHY says what the peer leaves out)
#   bench_image_settings WORK         the image maker's settings file in WORK/appdata, in the
#                                     environment of the programs started afterwards, which run
#                                     offscreen and without emulated drives: no anti-sleep, no
#                                     saved log, no question, and the keys on standard input
#   bench_sonvell_drive WORK          an emulated blank CD-R "D" (its description WORK/drives.json
#                                     in $desc) and Sonvell's settings for unattended burns, in the
#                                     environment of the programs started afterwards
#
# Both sides are timed the same way: the wall time of the whole command from the shell (and the
# user and system seconds of it and of everything it waited for), with
# BENCH_BEFORE (a command, default none) run untimed before each of them, for example to remove
# the previous output and flush dirty pages. A failing command ends the benchmark, as its time
# would mean nothing. Each script checks its outputs before it times anything.

BENCH_BEFORE=${BENCH_BEFORE:-}
BENCH_MISSES=0

bench_now() { local t=$EPOCHREALTIME; echo "${t/,/.}"; }

# bench_seconds CMD...: wall seconds of one run of CMD, its output thrown away.
bench_seconds() {
  if [ -n "$BENCH_BEFORE" ]; then $BENCH_BEFORE; fi
  local _bs_s _bs_e
  _bs_s=$(bench_now)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  _bs_e=$(bench_now)
  awk -v s="$_bs_s" -v e="$_bs_e" 'BEGIN { printf "%.4f", e - s }'
}

# bench_median X...: the median of the numbers.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_spread X...: "min-max" of the numbers.
bench_spread() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }

# bench_times CMD...: "WALL CPU" of one run of CMD: its wall seconds and the user and system
# seconds of it and of everything it waited for; nothing when CMD failed. Its output is thrown away.
bench_times() {
  if [ -n "$BENCH_BEFORE" ]; then $BENCH_BEFORE; fi
  local _bt_t TIMEFORMAT='%R %U %S'
  _bt_t=$( { time "$@" > /dev/null 2>&1; } 2>&1 ) || { echo "failed: $*" >&2; return 1; }
  awk '{ printf "%.4f %.4f", $1, $2 + $3 }' <<< "$_bt_t"
}

# (Its locals have names of their own: bash lets a called function see them.)
bench_pairs() {
  local _bp_runs=$1 _bp_ours=$2 _bp_theirs=$3 _bp_i _bp_a _bp_b
  BENCH_OURS=() BENCH_THEIRS=() BENCH_RATIOS=() BENCH_CPU_OURS=() BENCH_CPU_THEIRS=() BENCH_CPU_RATIOS=()
  for ((_bp_i = 0; _bp_i < _bp_runs; _bp_i++)); do
    if ((_bp_i % 2 == 0)); then
      _bp_a=$(bench_times $_bp_ours) && _bp_b=$(bench_times $_bp_theirs) || exit 1
    else
      _bp_b=$(bench_times $_bp_theirs) && _bp_a=$(bench_times $_bp_ours) || exit 1
    fi
    BENCH_OURS+=("${_bp_a% *}") BENCH_THEIRS+=("${_bp_b% *}")
    BENCH_CPU_OURS+=("${_bp_a#* }") BENCH_CPU_THEIRS+=("${_bp_b#* }")
    BENCH_RATIOS+=("$(awk -v a="${_bp_a% *}" -v b="${_bp_b% *}" 'BEGIN { printf "%.4f", a / b }')")
    BENCH_CPU_RATIOS+=("$(awk -v a="${_bp_a#* }" -v b="${_bp_b#* }" 'BEGIN { printf "%.4f", a / b }')")
  done
}

# bench_verdict RATIO GOAL: PASS when RATIO <= GOAL (counts the misses in BENCH_MISSES).
bench_verdict() {
  if awk -v r="$1" -v g="$2" 'BEGIN { exit !(r <= g) }'; then
    echo PASS
  else
    echo MISS
  fi
}

bench_report() {
  local label=$1 goal=$2 ratio verdict prefix=BENCH_ seconds=seconds
  if [ "${3:-}" = cpu ]; then prefix=BENCH_CPU_ seconds="processor seconds"; fi
  local -n _br_ours=${prefix}OURS _br_theirs=${prefix}THEIRS _br_ratios=${prefix}RATIOS
  ratio=$(bench_median "${_br_ratios[@]}")
  verdict=$(bench_verdict "$ratio" "$goal")
  [ "$verdict" = PASS ] || BENCH_MISSES=$((BENCH_MISSES + 1))
  printf '%s: median %s %.3f against %.3f over %d pairs\n' "$label" "$seconds" \
    "$(bench_median "${_br_ours[@]}")" "$(bench_median "${_br_theirs[@]}")" "${#_br_ratios[@]}"
  printf '%s: ratio %.3f (median of pairs, spread %s), goal <= %s: %s\n' "$label" "$ratio" \
    "$(bench_spread "${_br_ratios[@]}")" "$goal" "$verdict"
}

bench_report_beside() {
  local label=$1 why=$2
  printf '%s: median seconds %.3f against %.3f over %d pairs\n' "$label" \
    "$(bench_median "${BENCH_OURS[@]}")" "$(bench_median "${BENCH_THEIRS[@]}")" "${#BENCH_RATIOS[@]}"
  printf '%s: ratio %.3f (median of pairs, spread %s), no goal: %s\n' "$label" \
    "$(bench_median "${BENCH_RATIOS[@]}")" "$(bench_spread "${BENCH_RATIOS[@]}")" "$why"
}

# bench_value LABEL VALUE GOAL UNIT: a figure that is not a time ratio (memory, size), its goal and
# verdict.
bench_value() {
  local label=$1 value=$2 goal=$3 unit=$4 verdict
  verdict=$(bench_verdict "$value" "$goal")
  [ "$verdict" = PASS ] || BENCH_MISSES=$((BENCH_MISSES + 1))
  printf '%s: %s %s, goal <= %s: %s\n' "$label" "$value" "$unit" "$goal" "$verdict"
}

# bench_peak_kb CMD...: the peak resident memory of CMD in KB.
bench_peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

# bench_require_tools TOOL...: stops the benchmark (status 2) when a peer or checking tool is missing.
bench_require_tools() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || { echo "$t is missing (scripts/setup.sh installs it)" >&2; exit 2; }
  done
}

# bench_load: the machine's load when the benchmark ran (others build here at the same time).
bench_load() { echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }

bench_image_settings() {
  export APPDATA=$1/appdata QT_QPA_PLATFORM=offscreen
  unset QUELLMORE_EMULATED_DRIVES DBUS_SESSION_BUS_ADDRESS || true
  mkdir -p "$APPDATA/Quellmore/Quellmore"
  { printf '[Quellmore]\nSleep=0\nSaveLog=0\nConfirm=0\n'; cat; } > "$APPDATA/Quellmore/Quellmore/quellmore.ini"
}

bench_sonvell_drive() {
  local work=$1
  desc=$work/drives.json
  cat > "$desc" <<EOF
{ "drives": [ { "letter": "D", "vendor": "QMEMU", "product": "Bench Writer", "writer": true,
                "medium": { "type": 2 } } ] }
EOF
  mkdir -p "$work/appdata/Quellmore/Quellmore"
  printf '[Quellmore]\nEject=0\nSaveLog=0\nConfirm=0\nAudioLowSpeed=0\nCDText=1\n' > "$work/appdata/Quellmore/Quellmore/quellmore.ini"
  export QUELLMORE_EMULATED_DRIVES=$desc APPDATA=$work/appdata QT_QPA_PLATFORM=offscreen
}
