# A network of the script's own; source this file, then call, before any
# cd,
#
#   private_network_enter "$@"
#
# As root, the calling script runs itself again in a new network namespace
# (unshare -n): a loopback of its own, so its servers on 127.0.0.11-13 port
# 80 (and every other test address) meet no other run, no demo left running
# and no other program on the machine. Wine counts a machine as offline
# unless some link carries a default route, so a virtual link is added whose
# peer stays in the same namespace, with a default route through it:
# nothing can leave. A script already in a namespace of its own (a test run
# calling the end-to-end scripts) stays there.
#
# Without root or namespaces the script runs on the machine's own loopback
# and says so; ORVANE_PRIVATE_NETWORK=off asks for that on purpose.

_private_network_id() { readlink /proc/self/ns/net 2>/dev/null; }

_private_network_setup() {
  ip link set lo up &&
    ip link add orvane-net0 type veth peer name orvane-net1 &&
    ip addr add 192.0.2.1/24 dev orvane-net0 &&
    ip link set orvane-net0 up &&
    ip link set orvane-net1 up &&
    ip route add default via 192.0.2.2 dev orvane-net0
}

private_network_enter() {
  local here
  here=$(_private_network_id)
  case "${ORVANE_PRIVATE_NETWORK:-}" in
  off) return 0 ;;
  entering)
    _private_network_setup || {
      echo "private network: the namespace could not be set up" >&2
      exit 1
    }
    export ORVANE_PRIVATE_NETWORK=$here
    return 0
    ;;
  "$here") return 0 ;;
  esac
  # The script again, by the path it was started with: call this before
  # any cd.
  if [ "$(id -u)" = 0 ] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
    ORVANE_PRIVATE_NETWORK=entering exec unshare -n -- "$BASH" "$(readlink -f -- "$0")" "$@"
  fi
  echo "note: no network namespace here (root and unshare -n are needed): servers use the" \
    "machine's own loopback, and an address another program serves makes them fail" >&2
}

# private_network_free ADDRESS...: fails, naming the program, when another
# program already listens on port 80 of an ADDRESS (or of every address).
private_network_free() {
  local address taken=0 listening pid who advice
  for address in "$@"; do
    listening=$(ss -Hltnp "( src $address:80 or src 0.0.0.0:80 or src [::]:80 )" 2>/dev/null)
    [ -n "$listening" ] || continue
    pid=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$listening" | head -n 1)
    who="another program"
    [ -n "$pid" ] && who="$(basename "$(tr '\0' '\n' < "/proc/$pid/cmdline" 2>/dev/null |
      head -n 1)") (pid $pid)"
    if [ "${ORVANE_PRIVATE_NETWORK:-}" = "$(_private_network_id)" ]; then
      echo "$address:80 is already served by $who, inside this run's own network" >&2
    else
      advice="run as root, which gives the run a network of its own"
      [ "${ORVANE_PRIVATE_NETWORK:-}" = off ] && advice="run without ORVANE_PRIVATE_NETWORK=off"
      echo "$address:80 is already served by $who on this machine: it would answer this run's" \
        "wizard instead of the run's own server. Stop that program, or $advice." >&2
    fi
    taken=1
  done
  [ "$taken" = 0 ]
}
