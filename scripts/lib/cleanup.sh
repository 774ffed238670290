# One EXIT trap for every throwaway server a script starts: at_exit FUNCTION adds to it.
if [ -z "${ZORVA_CLEANUP_SET:-}" ]; then
  ZORVA_CLEANUP_SET=1
  ZORVA_CLEANUP=()
  zorva_cleanup() {
    local f
    for f in "${ZORVA_CLEANUP[@]}"; do "$f" || true; done
  }
  trap zorva_cleanup EXIT
fi
at_exit() { ZORVA_CLEANUP+=("$1"); }
