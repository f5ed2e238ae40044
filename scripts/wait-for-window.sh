# Sourced by the scripts that start the program on a virtual display.
# wait_for_window <pid> <title>: returns once a window of that title is shown; ends the
# calling script with a message when the process ends first or no window comes within 20 s.
wait_for_window() {
    local pid=$1 title=$2
    for _ in $(seq 1 200); do
        if xwininfo -name "$title" 2>/dev/null | grep -q "Map State: IsViewable"; then
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program ended before its window was shown" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "no window \"$title\" within 20 s" >&2
    exit 1
}
