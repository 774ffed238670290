# Starts a throwaway PostgreSQL server on loopback with password authentication and exports
# ZORVA_TEST_PG / ZORVA_TEST_PG_PASSWORD for it; the server and its folder go away when the calling script
# exits. Sourced by scripts/test and scripts/bench. Extra server settings may come in PG_EXTRA_OPTS.

PGBIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -x "$PGBIN/initdb" ] || { echo "pgserver: PostgreSQL server binaries not found" >&2; exit 1; }

PGROOT="$(mktemp -d /tmp/zorva-pg.XXXXXX)"
RUNAS=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root: it runs as the postgres user.
  id postgres >/dev/null 2>&1 || useradd --system --home-dir /nonexistent --shell /usr/sbin/nologin postgres
  chown postgres "$PGROOT"
  RUNAS=(runuser -u postgres --)
fi
pgserver_stop() {
  "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$PGROOT/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PGROOT"
}
source "$(dirname "${BASH_SOURCE[0]}")/cleanup.sh"
at_exit pgserver_stop

PGPASS_ADMIN="$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)"
(umask 077; printf '%s\n' "$PGPASS_ADMIN" > "$PGROOT/pw")
if [ "$(id -u)" -eq 0 ]; then chown postgres "$PGROOT/pw"; fi
"${RUNAS[@]}" "$PGBIN/initdb" -D "$PGROOT/data" -U zadmin --pwfile="$PGROOT/pw" --auth=scram-sha-256 \
  -E UTF8 --locale=C.UTF-8 >"$PGROOT/initdb.log" 2>&1 || { cat "$PGROOT/initdb.log" >&2; exit 1; }
rm -f "$PGROOT/pw"

# Ports above the kernel's ephemeral range, tried until the server binds one.
PGPORT_FREE=""
for p in $(shuf -i 61000-64999 -n 25); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then continue; fi
  if "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$PGROOT/data" -l "$PGROOT/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -p $p -k $PGROOT -c max_connections=300 ${PG_EXTRA_OPTS:-}" \
       start >/dev/null 2>&1; then
    PGPORT_FREE=$p
    break
  fi
done
[ -n "$PGPORT_FREE" ] || { echo "pgserver: PostgreSQL did not start" >&2; cat "$PGROOT/server.log" >&2; exit 1; }
echo "pgserver: PostgreSQL on 127.0.0.1:$PGPORT_FREE" >&2

export ZORVA_TEST_PG="host=127.0.0.1 port=$PGPORT_FREE user=zadmin dbname=postgres"
export ZORVA_TEST_PG_PASSWORD="$PGPASS_ADMIN"
