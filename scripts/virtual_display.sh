# Sourced by the scripts that need an X display of their own: a virtual X server (Xvfb) whose
# number the server chooses, and the openbox window manager on it. The caller keeps a folder
# in $work and ends $server and $manager when it is done.

# Starts Xvfb with a screen of SIZE (such as 1024x768x24) and exports DISPLAY.
start_display() {
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    tries=0
    while [ ! -s "$work/display" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
            echo "Xvfb 無法啟動：" >&2
            cat "$work/xvfb.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
}

# Starts openbox on DISPLAY, its title bar set to what desktops that honour a window's hints
# show: icon, title and close (openbox shows minimize and maximize to every window).
start_window_manager() {
    cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML
    openbox --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
    manager=$!
}
