#!/usr/bin/env bash
# The station with a dozen simulated sites, in a fresh data folder of its own.
#
#   scripts/demo.sh [--headless] [--port N] [--for SECONDS]     (./run.sh --demo ... builds first)
#
# Makes the sites (make-demo-sites: addresses 127.0.0.10 + i, port 5000, three with optical remote
# units), starts the station on the UDP server, then one simulated unit per site, each sending
# from its own address: most report every 10 s, "Harbour" raises and clears an alarm, two sites
# never start (they stay grey), and "Market Square" stops after a minute (it turns grey once
# the station's idle watch gives it up). With a display the station opens its window, otherwise
# it runs headless and prints its log. Ctrl+C (or closing the window, or --for) ends the demo;
# only the simulators started here are stopped.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${RM_BIN_DIR:-$here/build/bin}"

headless=no
port=9000
duration=
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) headless=yes ;;
    --port) port="$2"; shift ;;
    --for) duration="$2"; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "demo: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
for program in repeater-monitor repeater-sim make-demo-sites; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is missing: build first (./run.sh --demo builds)" >&2
    exit 2
  fi
done

data="$(mktemp -d "${TMPDIR:-/tmp}/repeater-demo.XXXXXX")"
mkdir -p "$data/Data"
cp "$bin/Data/DataB_Monitor.db" "$data/Data/"
"$bin/make-demo-sites" --data-dir "$data" > "$data/sites.txt"

pids=()
stop_all() {
  trap - EXIT INT TERM
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  echo "demo: stopped; the data folder stays in $data"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

if [ "$headless" = no ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display, so the station runs headless"
  headless=yes
fi
station_args=(--data-dir "$data" --link "udp:$port")
[ "$headless" = yes ] && station_args+=(--headless)
"$bin/repeater-monitor" "${station_args[@]}" &
station=$!
pids+=("$station")

echo "demo: data folder $data"
echo "demo: log on as user admin, password admin (the initial account; change its password)"
echo "demo: station on UDP port $port; simulator logs in $data/sim-*.log"

# The units' reports are sent again until answered, so a station still starting loses nothing.
index=0
while read -r _ number address optical name; do
  host="${address%:*}"
  unit_port="${address#*:}"
  sim=("$bin/repeater-sim" unit --station "127.0.0.1:$port" --udp --site "$number"
       --local-address "$host" --local-port "$unit_port" --report-every 10000)
  [ "${optical#optical=}" != "0,0,0,0" ] && sim+=(--optical-ports "${optical#optical=}")
  log="$data/sim-$number.log"
  case "$index" in
    3|7)
      echo "demo: $name ($number) has no unit running" ;;
    1)
      # Raises an alarm, clears it 25 s later, and so on.
      fifo="$data/alarm-$number"
      mkfifo "$fifo"
      "${sim[@]}" < "$fifo" > "$log" 2>&1 &
      pids+=("$!")
      { while sleep 25; do echo "alarm 0301=1"; sleep 25; echo "alarm 0301=0"; done; } > "$fifo" &
      pids+=("$!")
      echo "demo: $name ($number) at $host raises and clears an alarm every 25 s" ;;
    9)
      "${sim[@]}" --report-command "report 3" < /dev/null > "$log" 2>&1 &
      sim_pid=$!
      pids+=("$sim_pid")
      { sleep 60; kill "$sim_pid" 2>/dev/null; } &
      pids+=("$!")
      echo "demo: $name ($number) at $host stops after a minute" ;;
    *)
      "${sim[@]}" < /dev/null > "$log" 2>&1 &
      pids+=("$!")
      echo "demo: $name ($number) at $host reports every 10 s" ;;
  esac
  index=$((index + 1))
done < "$data/sites.txt"

if [ -n "$duration" ]; then
  { sleep "$duration"; kill -INT "$station" 2>/dev/null; } &
  pids+=("$!")
fi
wait "$station" || true
