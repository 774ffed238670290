# Starts a private CUPS scheduler with its own folders and socket (no printers; tests add raw queues with
# lpadmin) and exports CUPS_SERVER for it; it stops when the calling script exits. Sourced by scripts/test.
# The scheduler needs root (it runs its backends as the lp user); without root the printing tests that need
# it are skipped.

CUPSD_BIN="$(command -v cupsd || echo /usr/sbin/cupsd)"
if [ "$(id -u)" -ne 0 ] || [ ! -x "$CUPSD_BIN" ]; then
  echo "cupsserver: no private CUPS scheduler (needs root and cupsd)" >&2
  return 0
fi

CUPSROOT="$(mktemp -d /tmp/zorva-cups.XXXXXX)"
chmod 755 "$CUPSROOT"
mkdir -p "$CUPSROOT"/{etc,spool,cache,state,log,tmp,run}
chown root:lp "$CUPSROOT/spool" "$CUPSROOT/tmp" "$CUPSROOT/cache"
chmod 0710 "$CUPSROOT/spool"
chmod 1770 "$CUPSROOT/tmp"
chmod 0770 "$CUPSROOT/cache"
cat > "$CUPSROOT/etc/cupsd.conf" <<CONF
Listen $CUPSROOT/run/cups.sock
LogLevel warn
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
MaxJobs 0
PreserveJobFiles No
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$CUPSROOT/etc/cups-files.conf" <<CONF
ServerRoot $CUPSROOT/etc
RequestRoot $CUPSROOT/spool
CacheDir $CUPSROOT/cache
StateDir $CUPSROOT/state
TempDir $CUPSROOT/tmp
ErrorLog $CUPSROOT/log/error_log
AccessLog $CUPSROOT/log/access_log
PageLog $CUPSROOT/log/page_log
User lp
Group lp
SystemGroup root
Sandboxing Relaxed
CONF

"$CUPSD_BIN" -f -c "$CUPSROOT/etc/cupsd.conf" -s "$CUPSROOT/etc/cups-files.conf" >"$CUPSROOT/log/stdout" 2>&1 &
CUPSD_PID=$!
cupsserver_stop() {
  kill "$CUPSD_PID" 2>/dev/null || true
  wait "$CUPSD_PID" 2>/dev/null || true
  rm -rf "$CUPSROOT"
}
source "$(dirname "${BASH_SOURCE[0]}")/cleanup.sh"
at_exit cupsserver_stop
export CUPS_SERVER="$CUPSROOT/run/cups.sock"
for _ in $(seq 1 100); do
  [ -S "$CUPS_SERVER" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
  echo "cupsserver: the scheduler did not start" >&2
  cat "$CUPSROOT/log/stdout" "$CUPSROOT/log/error_log" >&2 2>/dev/null || true
  unset CUPS_SERVER
  return 0
fi
echo "cupsserver: CUPS scheduler on $CUPS_SERVER" >&2
