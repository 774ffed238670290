#!/usr/bin/env bash
# The station killed at random moments of a shift, as a power loss would stop it: the headless host
# (build/bin/estacao) works a shift on the demo plant, and after a random time its whole process group (the
# station, its scale simulator and its capture printer) gets SIGKILL. After each kill the plant database and
# the labels the capture printer kept are compared:
#   - the boxes without the printed mark (neither cancelled nor reversed) must be exactly the boxes without a
#     captured label;
#   - no box may carry the mark without a captured label, and no label may be captured twice.
# The station is then started again with --pendentes reimprimir: the list of boxes without label it shows at
# its start must name exactly those boxes, and its "Reimprimir Todas" prints them. At the end a last
# run settles what the last kill left, and every box row must have exactly one label (or be cancelled).
#
#   tools/estacao/campanha-queda.sh sqlite|pg [KILLS]   (default 20 kills; after a build; pg starts a
#                                                        throwaway PostgreSQL server)
# The counts are printed at the end; the exit code is 1 when a check failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
BACKEND=${1:-sqlite}
KILLS=${2:-20}
BIN=${BIN:-build/bin}
[ -x "$BIN/estacao" ] || { echo "build first: $BIN/estacao missing" >&2; exit 2; }

export QT_QPA_PLATFORM=offscreen
export ZORVA_HOME
ZORVA_HOME="$(mktemp -d /tmp/zorva-queda.XXXXXX)"
TRABALHO="$ZORVA_HOME/campanha"
mkdir -p "$TRABALHO"
printf '1001  20.340  400  digitado\n' >"$TRABALHO/turno.txt"
printf '1001  20.340  1  digitado\n' >"$TRABALHO/ultimo.txt"

ARGS=()
if [ "$BACKEND" = pg ]; then
  source scripts/lib/pgserver.sh
  export PGPASSWORD="$ZORVA_TEST_PG_PASSWORD"
  PGBASE="${ZORVA_TEST_PG/dbname=postgres/dbname=queda}"
  "$PGBIN/psql" -X "$ZORVA_TEST_PG" -qc "CREATE DATABASE queda" >/dev/null
  "$BIN/zorva-plantdb" create --pg "$PGBASE" --demo >"$TRABALHO/plantdb.log" 2>&1 ||
    { cat "$TRABALHO/plantdb.log" >&2; exit 2; }
  ESTACAO_PG="${PGBASE/user=zadmin/user=OPERADOR}"
  ARGS=(--pg "$ESTACAO_PG" --user OPERADOR)
  sql() { "$PGBIN/psql" -X "$PGBASE" -qAtF'|' -c "$1"; }
  TABELA=zorva_pcp.lote_entrada
else
  sql() { sqlite3 -separator '|' "$ZORVA_HOME/plantdb/planta.db" "$1"; }
  TABELA=lote_entrada
fi

roda() {  # roda LOG SHIFT-FILE: the station in its own process group, in the background
  ZORVA_PASSWORD=operador \
    setsid "$BIN/estacao" --headless --timeout 600 --turno "$2" --pendentes reimprimir "${ARGS[@]}" >"$1" 2>&1 &
  PID=$!
}

etiquetas() {  # the box number of every label captured, one a line
  cat "$ZORVA_HOME"/etiquetas/job-*.prn 2>/dev/null | grep -ao 'Caixa [0-9]*' | awk '{print $2}' | sort
}

FALHAS=0
SEM_MARCA_TOTAL=0
MARCA_ATRASADA=0
LISTADAS_TOTAL=0
confere() {  # confere STEP: the database against the labels captured
  local passo=$1
  etiquetas >"$TRABALHO/rotulos"
  sql "SELECT numero_caixa, COALESCE(etiqueta_impressa,0) FROM $TABELA
        WHERE COALESCE(cancelado,0) = 0 AND COALESCE(estorno,0) = 0 ORDER BY numero_caixa" \
    >"$TRABALHO/caixas"
  local sem_marca sem_rotulo duplos marcadas_sem_rotulo atrasadas
  sem_marca=$(awk -F'|' '$2 == 0 {print $1}' "$TRABALHO/caixas" | sort)
  sem_rotulo=$(awk -F'|' '$2 != 2 {print $1}' "$TRABALHO/caixas" | sort | comm -23 - <(sort -u "$TRABALHO/rotulos"))
  # A label captured just before the kill, its box still unmarked, is listed and printed again at the restart:
  # the only second label a box may have (the operator, holding the first, would say otherwise).
  duplos=$(uniq -d "$TRABALHO/rotulos" | comm -23 - <(sort -u "$TRABALHO/atrasadas"))
  marcadas_sem_rotulo=$(comm -13 <(printf '%s\n' "$sem_marca" | sed '/^$/d') <(printf '%s\n' "$sem_rotulo" | sed '/^$/d'))
  atrasadas=$(comm -23 <(printf '%s\n' "$sem_marca" | sed '/^$/d') <(printf '%s\n' "$sem_rotulo" | sed '/^$/d'))
  local n_caixas n_sem n_atr
  n_caixas=$(wc -l <"$TRABALHO/caixas")
  n_sem=$(printf '%s\n' "$sem_marca" | sed '/^$/d' | wc -l)
  n_atr=$(printf '%s\n' "$atrasadas" | sed '/^$/d' | wc -l)
  echo "$passo: $n_caixas boxes, $(wc -l <"$TRABALHO/rotulos") labels, unmarked: [$(echo $sem_marca)]," \
    "without label: [$(echo $sem_rotulo)]"
  SEM_MARCA_TOTAL=$((SEM_MARCA_TOTAL + n_sem))
  MARCA_ATRASADA=$((MARCA_ATRASADA + n_atr))
  ULTIMAS_SEM_MARCA="$sem_marca"
  if [ -n "$marcadas_sem_rotulo" ]; then
    echo "  FAIL: marked as printed without a captured label: $marcadas_sem_rotulo"; FALHAS=$((FALHAS + 1))
  fi
  if [ -n "$atrasadas" ]; then
    printf '%s\n' $atrasadas >>"$TRABALHO/atrasadas"
    echo "  note: label captured, killed before the mark: $(echo $atrasadas)"
  fi
  if [ -n "$duplos" ]; then
    echo "  FAIL: labels captured twice: $(echo $duplos)"; FALHAS=$((FALHAS + 1))
  fi
}

confere_lista() {  # confere_lista LOG: the station listed the boxes left unmarked
  local lista
  lista=$(grep -ao 'box without label: [0-9]*' "$1" | awk '{print $4}' | sort)
  local esperado
  esperado=$(printf '%s\n' "$ULTIMAS_SEM_MARCA" | sed '/^$/d' | sort)
  LISTADAS_TOTAL=$((LISTADAS_TOTAL + $(printf '%s\n' "$lista" | sed '/^$/d' | wc -l)))
  if [ "$lista" != "$esperado" ]; then
    echo "  FAIL: the station listed [$(echo $lista)], unmarked were [$(echo $esperado)]"; FALHAS=$((FALHAS + 1))
  fi
}

ULTIMAS_SEM_MARCA=""
: >"$TRABALHO/atrasadas"
for i in $(seq 1 "$KILLS"); do
  roda "$TRABALHO/run-$i.log" "$TRABALHO/turno.txt"
  # Started and working: the form ready, then a random moment of the shift.
  for _ in $(seq 1 600); do
    grep -aq 'station form ready' "$TRABALHO/run-$i.log" 2>/dev/null && break
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
  done
  sleep "$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", 1 + rand() * 9 }')"
  kill -9 -- "-$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
  [ "$i" -gt 1 ] && confere_lista "$TRABALHO/run-$i.log"
  confere "kill $i"
done

# The last start settles what the last kill left; its one-box shift ends the run.
roda "$TRABALHO/final.log" "$TRABALHO/ultimo.txt"
wait "$PID"
echo "last run: exit code $?"
confere_lista "$TRABALHO/final.log"
confere "end"
if [ -n "$ULTIMAS_SEM_MARCA" ]; then
  echo "  FAIL: boxes still without label at the end: $(echo $ULTIMAS_SEM_MARCA)"; FALHAS=$((FALHAS + 1))
fi
CANCELADAS=$(sql "SELECT count(*) FROM ${TABELA}_cancelado")
echo "campaign $BACKEND: $KILLS kills, $(wc -l <"$TRABALHO/caixas") boxes, $(wc -l <"$TRABALHO/rotulos") labels," \
  "$CANCELADAS print cancellations, $SEM_MARCA_TOTAL unmarked after the kills (of which $MARCA_ATRASADA had" \
  "their label: killed between the printer's close and the mark), $LISTADAS_TOTAL listed at restarts, $FALHAS failed checks"
[ "$FALHAS" -eq 0 ] && rm -rf "$ZORVA_HOME"
[ "$FALHAS" -eq 0 ]
