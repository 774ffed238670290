# Starts a private sound server (PulseAudio) with a null sink, as a desktop's, and exports PULSE_SERVER for
# it and ZORVA_TEST_SOM_SINK with the sink's name (its monitor records what was played); it stops when the
# calling script exits. Sourced by scripts/test. The server refuses to run as root: as root it runs as a
# user of its own. Without pulseaudio the sound tests that need a server are skipped.

PULSE_BIN="$(command -v pulseaudio || true)"
if [ -z "$PULSE_BIN" ]; then
  echo "somserver: no private sound server (pulseaudio not installed)" >&2
  return 0
fi
SOMROOT="$(mktemp -d /tmp/zorva-som.XXXXXX)"
chmod 755 "$SOMROOT"
SOM_RUNAS=()
if [ "$(id -u)" -eq 0 ]; then
  id zorvasom >/dev/null 2>&1 || useradd --system --home-dir /nonexistent --shell /usr/sbin/nologin zorvasom
  chown zorvasom "$SOMROOT"
  SOM_RUNAS=(runuser -u zorvasom --)
fi
"${SOM_RUNAS[@]}" env HOME="$SOMROOT" XDG_RUNTIME_DIR="$SOMROOT" XDG_CONFIG_HOME="$SOMROOT/config" \
  "$PULSE_BIN" -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no --disable-shm=yes \
  --log-target=file:"$SOMROOT/log" \
  --load="module-null-sink sink_name=zorva_nula rate=44100 channels=2" \
  --load="module-native-protocol-unix socket=$SOMROOT/native auth-anonymous=1" \
  --load="module-always-sink" >/dev/null 2>&1 &
SOM_PID=$!
somserver_stop() {
  kill "$SOM_PID" 2>/dev/null || true
  wait "$SOM_PID" 2>/dev/null || true
  rm -rf "$SOMROOT"
}
source "$(dirname "${BASH_SOURCE[0]}")/cleanup.sh"
at_exit somserver_stop
export PULSE_SERVER="unix:$SOMROOT/native"
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "somserver: the sound server did not start" >&2
  cat "$SOMROOT/log" >&2 2>/dev/null || true
  unset PULSE_SERVER
  return 0
fi
pactl set-default-sink zorva_nula >/dev/null 2>&1 || true
export ZORVA_TEST_SOM_SINK=zorva_nula
echo "somserver: sound server on $PULSE_SERVER" >&2
