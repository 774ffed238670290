#!/usr/bin/env bash
# A long headless shift of one station on the demo plant, watched from outside: the station process's
# resident memory, descriptors, threads and CPU time at the start and after every N labels captured.
#
#   bench/turno-longo.sh [--caixas 20000] [--a-cada 1000] [--pg CONNINFO] [--pasta DIR]
#
# Builds first (scripts/setup). The shift runs in a home folder of its own (--pasta, a new temporary folder
# by default), so the demo database and its labels start empty and nothing of the user's is touched. With
# --pg the shift works on that PostgreSQL plant database (its password in ZORVA_PASSWORD, as for the host).
# One line per sample: boxes (labels captured), seconds, RSS kB, descriptors, threads, CPU seconds, and
# the CPU milliseconds per box since the previous line. The host's own report follows at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
caixas=20000
cada=1000
pasta=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --caixas) caixas="$2"; shift 2 ;;
    --a-cada) cada="$2"; shift 2 ;;
    --pasta) pasta="$2"; shift 2 ;;
    --pg) extra+=(--pg "$2"); shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
scripts/setup >/dev/null
raiz=$(pwd)
[ -n "$pasta" ] || pasta=$(mktemp -d /tmp/turno-longo.XXXXXX)
mkdir -p "$pasta/home"
printf '1001 20.340 %s digitado\n' "$caixas" > "$pasta/turno.txt"
etiquetas="$pasta/home/.local/share/zorva-estacao/etiquetas"
export HOME="$pasta/home" QT_QPA_PLATFORM=offscreen
"$raiz/build/bin/estacao" --headless --turno "$pasta/turno.txt" --timeout $((caixas * 5 + 600)) "${extra[@]}" \
  >"$pasta/estacao.out" 2>"$pasta/estacao.err" &
pid=$!
tck=$(getconf CLK_TCK)
inicio=$(date +%s)
proximo=0
cpu_antes=0
caixas_antes=0
printf '%8s %8s %9s %5s %7s %8s %10s\n' caixas segundos rss_kB fds threads cpu_s ms/caixa
while kill -0 "$pid" 2>/dev/null; do
  feitas=$( (find "$etiquetas" -name "job-*.prn" 2>/dev/null || true) | wc -l)
  if [ "$feitas" -ge "$proximo" ]; then
    rss=$(awk '/^VmRSS/{print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    thr=$(awk '/^Threads/{print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    fds=$( (ls "/proc/$pid/fd" 2>/dev/null || true) | wc -l)
    ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)
    [ "${ticks:-0}" -gt 0 ] && [ -n "$rss" ] || break  # the host is ending
    cpu=$(awk -v t="$ticks" -v h="$tck" 'BEGIN{printf "%.2f", t / h}')
    por=$(awk -v c="$cpu" -v a="$cpu_antes" -v n="$feitas" -v m="$caixas_antes" \
      'BEGIN{ if (n > m) printf "%.1f", (c - a) * 1000 / (n - m); else print "-" }')
    printf '%8d %8d %9d %5d %7d %8s %10s\n' "$feitas" $(( $(date +%s) - inicio )) "$rss" "$fds" "$thr" "$cpu" "$por"
    cpu_antes=$cpu
    caixas_antes=$feitas
    proximo=$(( (feitas / cada + 1) * cada ))
  fi
  sleep 2
done
wait "$pid" && rc=0 || rc=$?
tail -n 25 "$pasta/estacao.out"
echo "host exit code $rc; folder $pasta"
exit "$rc"
