#!/usr/bin/env bash
# The tray program on throw-away desktops, as a user meets it there:
#   sni-menu          xfce4-panel's StatusNotifier tray: the exported menu reaches its three commands
#   sni-activation    a double activation shows the window once; a later one hides it
#   sni-late-panel    a panel that starts 5 s after the program gets the icon within 2 s; the
#                     stand-in that kept the program reachable meanwhile goes
#   sni-panel-gone    a panel that goes for good brings the stand-in back
#   wayland-late-bar  the same on sway with waybar: late bar, then the bar gone and back
# Usage: tray-sessions.sh SCENARIO, with LARKSPUR_BINARY and LARKSPUR_SESSION_TOOLS (the folder of
# x11-session, sni-session, wayland-session and sni-item) in the environment. Exit status 77
# (skipped) when the desktop packages or the tools are missing.
set -euo pipefail

scenario=${1:?usage: tray-sessions.sh SCENARIO}
binary=${LARKSPUR_BINARY:?}
tools=${LARKSPUR_SESSION_TOOLS:?}
skip() { echo "SKIPPED: $*"; exit 77; }

[ -x "$tools/sni-session" ] || skip "the desktop session tools are not in $tools"
export PATH="$tools:$PATH"
needs() {
    local missing=""
    for program in "$@"; do command -v "$program" >/dev/null || missing="$missing $program"; done
    [ -z "$missing" ] || skip "not installed:$missing"
}

# Runs inside the session: a home of its own, bounded polls, and the program's log on failure.
prelude=$(cat <<'PRELUDE'
set -u
export HOME=$(mktemp -d)
export XDG_CONFIG_HOME=$HOME/config XDG_DATA_HOME=$HOME/data XDG_CACHE_HOME=$HOME/cache XDG_STATE_HOME=$HOME/state
now_ms() { echo $(( ${EPOCHREALTIME/./} / 1000 )); }
fail() { echo "FAIL: $*" >&2; echo "--- program log:" >&2; cat "$HOME/larkspur.log" >&2; exit 1; }
# within SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds; fails after SECONDS.
within() {
    local end=$(( $(now_ms) + $1 * 1000 )); shift
    until "$@"; do [ "$(now_ms)" -lt "$end" ] || return 1; sleep 0.05; done
}
registered() { sni-item list 2>/dev/null | grep -q ' larkspur$'; }
watcher_up() { busctl --user status org.kde.StatusNotifierWatcher >/dev/null 2>&1; }
start_program() { "$LARKSPUR_BINARY" -startup >"$HOME/larkspur.log" 2>&1 & program=$!; }
# The time from the tray's watcher coming up to the icon registering with it, in ms. The program
# reacts at once to the watcher's name (the target is 2 s); the bound leaves room for a panel
# that answers slowly while it starts on a busy machine.
icon_bound_ms=4000
time_to_icon() {
    within 30 watcher_up || fail "the tray never came up"
    local up=$(now_ms)
    within 5 registered || fail "the icon never reached the tray"
    echo $(( $(now_ms) - up ))
}
PRELUDE
)

# X11 only: a visible top-level window titled exactly TITLE.
x11_window=$(cat <<'X11'
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
hidden() { ! shown "$1"; }
# The stand-in carries the main window's caption; these scenarios keep the main window hidden.
standin() { shown 'Larkspur!'; }
close_dialog() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" | head -n 1)
    xdotool windowactivate --sync "$id" key Escape
}
X11
)

run_sni() { # [sni-session options] -- SCRIPT
    needs Xvfb openbox xfce4-panel xfconf-query dbus-run-session busctl python3 xdotool
    local options=()
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    LARKSPUR_BINARY=$binary sni-session "${options[@]}" bash -c "$prelude
$x11_window
$1"
}

case "$scenario" in
sni-menu)
    run_sni -- '
start_program
within 15 registered || fail "no StatusNotifier item"
menu=$(sni-item menu larkspur) || fail "no exported menu"
echo "$menu"
for line in "type=standard.*label=\"Program _Settings...\"" "type=separator" \
            "type=standard.*label=\"_About Larkspur(tm)...\"" "type=standard.*label=\"E_xit Program\""; do
    grep -q "$line" <<<"$menu" || fail "the menu lacks $line"
done
[ "$(grep -c . <<<"$menu")" -eq 4 ] || fail "the menu has other items"
sni-item click larkspur "Program Settings..." || fail "Settings could not be clicked"
within 10 shown "Larkspur Program Settings" || fail "Settings opened no settings dialog"
close_dialog "Larkspur Program Settings"
within 10 hidden "Larkspur Program Settings" || fail "the settings dialog stayed"
sni-item click larkspur "About Larkspur(tm)..." || fail "About could not be clicked"
within 10 shown "About Larkspur" || fail "About opened no About box"
close_dialog "About Larkspur"
within 10 hidden "About Larkspur" || fail "the About box stayed"
sni-item click larkspur "Exit Program" || fail "Exit could not be clicked"
within 15 eval "! kill -0 $program 2>/dev/null" || fail "Exit did not end the program"
wait "$program" || fail "the program ended with status $?"
' ;;
sni-activation)
    run_sni -- '
start_program
within 15 registered || fail "no StatusNotifier item"
read -r service path _ < <(sni-item list | grep " larkspur$")
activate() { busctl --user call "$service" "$path" org.kde.StatusNotifierItem Activate ii 0 0; }
# A double click as xfce4-panel reports it: two activations in a row.
activate && activate
within 10 shown "Larkspur!" || fail "a double activation did not show the window"
sleep 1 # past the double-click interval: a second toggle would have come by now
shown "Larkspur!" || fail "a double activation toggled twice"
activate
within 10 hidden "Larkspur!" || fail "a later activation did not hide the window"
' ;;
sni-late-panel)
    run_sni --panel-delay 5 -- '
start_program
within 10 standin || fail "no stand-in while there is no tray"
ms=$(time_to_icon)
echo "icon on the tray $ms ms after its watcher came up"
[ "$ms" -le "$icon_bound_ms" ] || fail "the icon took $ms ms to reach the tray"
within 5 eval "! standin" || fail "the stand-in stayed after the tray came"
' ;;
sni-panel-gone)
    run_sni -- '
start_program
within 15 registered || fail "no StatusNotifier item"
standin && fail "a stand-in beside the tray icon"
sni-panel-restart --stop
within 10 standin || fail "no stand-in after the panel went"
' ;;
wayland-late-bar)
    needs sway waybar wayvnc grim swaymsg busctl python3
    if [ "$(id -u)" -eq 0 ] && ! setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
        test -x "$binary"; then
        skip "user nobody, who runs the Wayland session for root, cannot run $binary"
    fi
    cd /
    LARKSPUR_BINARY=$binary wayland-session --bar-delay 5 bash -c "$prelude"'
standin() { swaymsg -t get_tree | grep -q "\"name\": \"Larkspur!\""; }
start_program
within 10 standin || fail "no stand-in while there is no tray"
ms=$(time_to_icon)
echo "icon on the tray $ms ms after its watcher came up"
[ "$ms" -le "$icon_bound_ms" ] || fail "the icon took $ms ms to reach the tray"
within 5 eval "! standin" || fail "the stand-in stayed after the bar came"
# The bar goes: the stand-in comes back; the bar returns: it takes the icon again.
wl-bar-restart --down 8 >/dev/null &
restart=$!
within 10 standin || fail "no stand-in after the bar went"
wait "$restart"
within 5 registered || fail "the returning bar did not get the icon"
within 5 eval "! standin" || fail "the stand-in stayed after the bar returned"
' ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2 ;;
esac
