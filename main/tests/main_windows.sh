# Sourced at the head of the window sessions the program tests run under Xvfb.
# main_windows [tries]: the program's visible main windows, looked for every
# half second. xdotool's search fails when a window goes while it looks (the
# splash closing): it is asked again.
main_windows() {
    local w
    for _ in $(seq "${1:-20}"); do
        w=$(xdotool search --onlyvisible --name '^OstrelRAW$' 2>/dev/null) && [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.5
    done
    return 1
}
