#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs what was installed as a player and an
# operator would, far from the source tree:
#   - the programs, the content, the sample config and the systemd unit are where they belong;
#   - the installed game boots (--headless --frames 30) from another folder with no content folder
#     named, reading the installed content (a scene taken out of it is missed) even after the
#     whole prefix is moved elsewhere;
#   - it writes only to the XDG folders: data, config, and the navmesh cache;
#   - the installed simulator plays a bot match on the installed content;
#   - the installed room server starts from the installed sample config and passes the health check.
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/crewfall-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install failed: $(cat "$work/install.log")"
# A prefix moved after the install still finds its content (it is found from the programs' folder).
mv "$work/prefix" "$work/moved"
prefix=$work/moved
for file in bin/crewfall bin/crewfall-server bin/crewfall-sim etc/crewfall/crewfall-server.toml \
            lib/systemd/system/crewfall-server.service share/crewfall/content/scenes/MainMenu.json \
            share/crewfall/content/settings/MainSettings.json; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
[ ! -e "$prefix/share/crewfall/content/tools" ] || fail "the content's generator scripts were installed"
grep -q "^ExecStart=$work/prefix/bin/crewfall-server --config $work/prefix/etc/crewfall/crewfall-server.toml\$" \
  "$prefix/lib/systemd/system/crewfall-server.service" || fail "the unit does not name the installed server and config"
grep -q "^ExecStartPost=.*--check-health" "$prefix/lib/systemd/system/crewfall-server.service" ||
  fail "the unit has no health check"
if command -v systemd-analyze >/dev/null; then
  # The unit names the prefix it was installed to; check it there.
  mkdir -p "$work/unit" && sed "s|$work/prefix|$prefix|g" "$prefix/lib/systemd/system/crewfall-server.service" \
    >"$work/unit/crewfall-server.service"
  systemd-analyze verify "$work/unit/crewfall-server.service" >"$work/verify.log" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$work/verify.log")"
fi

# A player's machine: no variables of the tests, a home of its own, another working folder.
unset CREWFALL_CONTENT_DIR CREWFALL_DATA_DIR CREWFALL_CONFIG_DIR CREWFALL_CACHE_DIR
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
export HOME=$work/home
mkdir -p "$work/elsewhere" "$HOME"
cd "$work/elsewhere"
"$prefix/bin/crewfall" --headless --frames 30 >"$work/game.log" 2>&1 || fail "the installed game failed: $(cat "$work/game.log")"
grep -q "Opened scene Loader" "$work/game.log" || fail "the installed game did not open its first scene: $(cat "$work/game.log")"
! grep -q "\[error\]" "$work/game.log" || fail "the installed game logged errors: $(grep '\[error\]' "$work/game.log")"
"$prefix/bin/crewfall" --headless --scene Station --frames 30 >"$work/station.log" 2>&1 ||
  fail "the installed game failed on the station: $(cat "$work/station.log")"
# What it wrote: saves and preferences in the XDG data and config folders, navmeshes in the cache.
[ -f "$HOME/.local/share/crewfall/company.dat" ] || fail "no save in ~/.local/share/crewfall"
[ -f "$HOME/.config/crewfall/preferences.json" ] || fail "no preferences in ~/.config/crewfall"
ls "$HOME/.cache/crewfall/navmesh/"navmesh-*.bin >/dev/null 2>&1 || fail "no navmesh in ~/.cache/crewfall/navmesh"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into its working folder: $(ls -A "$work/elsewhere")"
# The simulator finds the installed content too, and plays a bot match on it.
"$prefix/bin/crewfall-sim" --matches 1 --rooms 1 >"$work/sim.log" 2>"$work/sim.err" ||
  fail "the installed simulator failed: $(cat "$work/sim.log" "$work/sim.err")"
grep -q "^RESULT matches_finished 1 count$" "$work/sim.log" || fail "the installed simulator finished no match: $(cat "$work/sim.log")"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the simulator wrote into its working folder: $(ls -A "$work/elsewhere")"
# The content read is the installed copy, not the source tree's: without its first scene the
# game misses it.
mv "$prefix/share/crewfall/content/scenes/Loader.json" "$work/Loader.json"
"$prefix/bin/crewfall" --headless --frames 30 >"$work/missing.log" 2>&1 || true
grep -q "There is no scene named 'Loader'" "$work/missing.log" ||
  fail "the installed game did not read the installed content: $(cat "$work/missing.log")"
mv "$work/Loader.json" "$prefix/share/crewfall/content/scenes/Loader.json"

# The operator's side: the installed server on the installed sample config (ports of its own).
"$prefix/bin/crewfall-server" --config "$prefix/etc/crewfall/crewfall-server.toml" --port 0 --regions eu:0 \
  --metrics-port 0 >"$work/server.log" 2>&1 &
server=$!
metrics=
for _ in $(seq 100); do
  metrics=$(sed -n 's|.*metrics on http://127.0.0.1:\([0-9]*\)/metrics.*|\1|p' "$work/server.log")
  [ -n "$metrics" ] && break
  sleep 0.1
done
status=0
[ -n "$metrics" ] || status=1
"$prefix/bin/crewfall-server" --config "$prefix/etc/crewfall/crewfall-server.toml" --metrics-port "$metrics" \
  --check-health --check-wait 10 >"$work/health.log" 2>&1 || status=$?
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
[ "$status" = 0 ] || fail "the installed server's health check failed: $(cat "$work/health.log" "$work/server.log")"
[ "$("$prefix/bin/crewfall-sim" --version)" = "$("$prefix/bin/crewfall" --version | sed 's/^crewfall /crewfall-sim /')" ] ||
  fail "the programs disagree on the version"
echo "install test: installed into $work/prefix, moved, booted from $work/elsewhere: fine"
